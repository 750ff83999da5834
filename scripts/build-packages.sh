#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the Debian packages: configures a tree with the prefix /usr (multiarch library directory, Python
# modules under /usr/lib/python3/dist-packages) and without the tests, builds it and runs CPack.
# Usage: build-packages.sh BUILD_DIR [ARM64_SYSROOT] (make package: build-package); the packages land in
# BUILD_DIR/packages.
#
# With ARM64_SYSROOT (the folder of arm64 packages that install-arm64-deps.sh lays) the packages are for arm64:
# the tree is cross-built with cmake/aarch64-linux-gnu.cmake, and the packages' dependencies on shared
# libraries, which dpkg-shlibdeps finds for this machine's programs in dpkg's database, are found in the
# symbols and shlibs files of the folder's packages instead.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$1
sysroot=${2:-}
toolchain=${sysroot:+$source_dir/cmake/aarch64-linux-gnu.cmake}
cross=()
# (GNUInstallDirs picks Debian's multiarch library directory for this machine's builds only)
[ -n "$sysroot" ] && cross=(-DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVELMOZEL_ARM64_SYSROOT="$sysroot"
  -DCMAKE_INSTALL_LIBDIR=lib/aarch64-linux-gnu)
# A tree configured for the other architecture is configured anew (a toolchain file counts at the first
# configuration only).
if [ -f "$build/CMakeCache.txt" ]; then
  configured=native
  grep -q '^CMAKE_STRIP:FILEPATH=.*aarch64-linux-gnu' "$build/CMakeCache.txt" && configured=arm64
  wanted=native
  [ -n "$sysroot" ] && wanted=arm64
  [ "$configured" = "$wanted" ] || rm -rf "$build"
fi
cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DVELMOZEL_BUILD_TESTS=OFF "${cross[@]}" >/dev/null
ninja -C "$build" -j "${JOBS:-$(nproc)}"

if [ -n "$sysroot" ]; then
  # Each component installed as in a package build tree (debian/<package>/ with a DEBIAN folder), beside the
  # folder's packages' trees; dpkg-shlibdeps names the packages of the libraries that its programs need.
  work=$(mktemp -d "$build/shlibdeps.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/debian"
  : >"$work/debian/control"
  for tree in "$sysroot"/.shlibs/debian/*/; do ln -s "$tree" "$work/debian/$(basename "$tree")"; done
  shlibs=()
  for component in libraries tools python; do
    stage=$work/debian/velmozel-$component
    mkdir -p "$stage/DEBIAN"
    DESTDIR=$stage cmake --install "$build" --component "$component" >/dev/null
    programs=()
    while IFS= read -r -d '' f; do
      file -b "$f" | grep -q '^ELF' && programs+=("$f")
    done < <(find "$stage" -type f -print0)
    [ ${#programs[@]} -gt 0 ] || continue
    depends=$(cd "$work" && CC=aarch64-linux-gnu-gcc dpkg-architecture -aarm64 -c dpkg-shlibdeps -O "${programs[@]}" |
      sed -n 's/^shlibs:Depends=//p')
    [ -n "$depends" ] || { echo "build-packages: no library dependencies found for $component" >&2; exit 1; }
    shlibs+=("-DVELMOZEL_PACKAGE_SHLIBS_$component=$depends")
  done
  cmake "$build" "${shlibs[@]}" >/dev/null
fi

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
