#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the Debian packages: configures a tree with the prefix /usr (multiarch library directory, Python
# modules under /usr/lib/python3/dist-packages) and without the tests, builds it and runs CPack.
# Usage: build-packages.sh BUILD_DIR (make package: build-package); the packages land in BUILD_DIR/packages.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$1
cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DVELMOZEL_BUILD_TESTS=OFF >/dev/null
ninja -C "$build" -j "${JOBS:-$(nproc)}"
rm -rf "$build/packages"
# CPack writes a shlibs file for every package with a shared object in it, and warns of each one without a
# soname: the Python package's extension modules have none (and want no shlibs file), so it is made by a run
# of its own without shlibs. A warning of either run fails the build.
components=$(sed -n 's/^set(CPACK_COMPONENTS_ALL "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
cpack_run() {
  local out
  out=$(cd "$build" && cpack -G DEB "$@" 2>&1) || { echo "$out" >&2; return 1; }
  if grep -q 'Warning' <<<"$out"; then
    echo "$out" >&2
    echo "build-packages.sh: cpack warned" >&2
    return 1
  fi
}
others=$(tr ';' '\n' <<<"$components" | grep -vx python | paste -sd ';')
cpack_run -D "CPACK_COMPONENTS_ALL=$others"
if tr ';' '\n' <<<"$components" | grep -qx python; then
  cpack_run -D CPACK_COMPONENTS_ALL=python -D CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS=OFF
fi
for deb in "$build"/packages/*.deb; do
  printf '%-60s %8d bytes\n' "$deb" "$(stat -c %s "$deb")"
done
