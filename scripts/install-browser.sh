#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs what the browser tests need when it is missing: Debian's chromium, which they run headless, and
# Node.js with npm, which run the explorer's test (its npm package, playwright-core, drives that chromium and
# is installed by the test itself with `npm ci`). Kept apart from install-deps.sh: building and `make test`
# do not need a browser.
set -euo pipefail
missing=()
dpkg-query -W -f='${Status}' chromium 2>/dev/null | grep -q "install ok installed" || missing+=(chromium fonts-dejavu-core)
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
