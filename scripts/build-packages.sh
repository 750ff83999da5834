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
(cd "$build" && cpack -G DEB >/dev/null)
for deb in "$build"/packages/*.deb; do
  printf '%-60s %8d bytes\n' "$deb" "$(stat -c %s "$deb")"
done
