#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs the packages the build, the tests and the tools need, when they are missing (Debian).
set -euo pipefail
packages=(cmake ninja-build g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          nlohmann-json3-dev libcli11-dev libcpp-httplib-dev clang libclang-rt-dev valgrind python3
          pybind11-dev python3-dev python3-numpy python3-matplotlib doxygen abigail-tools
          python3-mypy python3-venv python3-build dpkg-dev file lintian)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
