#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The Debian packages as a user gets them: built as `make package` builds them, unpacked into a scratch root,
# then the installed-consumer example is built against the unpacked libvelmozel-dev (CMake package and
# pkg-config) and run on the unpacked libvelmozel1, the tools run, the Python package imports and runs, and
# lintian finds no error in any package.
# Usage: package_test.sh SOURCE_DIR PACKAGE_BUILD_DIR [ARM64_SYSROOT]
# With ARM64_SYSROOT the packages are the arm64 ones (build-packages.sh): the consumer is cross-built with the
# toolchain file against the unpacked arm64 libvelmozel-dev, and it, the tools and the Python package run
# under qemu-user on the folder's C library (and the folder's Python and NumPy).
set -euo pipefail
source_dir=$1
build=$2
sysroot=${3:-}
"$source_dir/scripts/build-packages.sh" "$build" ${sysroot:+"$sysroot"}
packages=$build/packages
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

fail() {
  echo "package test: $*" >&2
  exit 1
}

version=$(sed -n 's/^project(VelmoZel VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
if [ -n "$sysroot" ]; then
  arch=arm64
  cxx=aarch64-linux-gnu-g++
  consumer_args=(-DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/aarch64-linux-gnu.cmake" -DVELMOZEL_ARM64_SYSROOT="$sysroot")
  # run [VAR=VALUE...] PROGRAM ARGS...: the program under the emulator, the variables set for it alone
  run() {
    local env=()
    while [[ $1 == *=* ]]; do env+=(-E "$1"); shift; done
    qemu-aarch64 -L "$sysroot" "${env[@]}" "$@"
  }
  python=$sysroot/usr/bin/python3
else
  arch=$(dpkg --print-architecture)
  cxx=g++
  consumer_args=()
  run() { env "$@"; }
  python=/usr/bin/python3
fi
for name in libvelmozel1 libvelmozel-dev velmozel-tools python3-velmozel; do
  deb=$packages/${name}_${version}_${arch}.deb
  [ -f "$deb" ] || fail "$deb was not built"
  dpkg-deb -x "$deb" "$root"
  contents=$(dpkg-deb -c "$deb")
  for doc in copyright changelog.gz; do
    grep -q "\./usr/share/doc/$name/$doc\$" <<<"$contents" || fail "$name has no /usr/share/doc/$name/$doc"
  done
  echo "== $name: $(stat -c %s "$deb") bytes; Depends: $(dpkg-deb -f "$deb" Depends)"
  awk '$1 !~ /^d/ {print "  " $6 $7 $8 " (" $3 " bytes)"}' <<<"$contents"
done
dpkg-deb -f "$packages/libvelmozel-dev_${version}_${arch}.deb" Depends | grep -qF "libvelmozel1 (= $version)" ||
  fail "libvelmozel-dev does not depend on libvelmozel1 (= $version)"

multiarch=$(dpkg-architecture -a"$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)
libdir=$root/usr/lib/$multiarch
[ -f "$libdir/libVelmoZel.so.1" ] && [ -f "$libdir/libVelmoZelVek.so.1" ] || fail "no libraries in $libdir"

# The consumer example through the CMake package, run on the unpacked libraries only.
# (the toolchain file looks for packages in its own folder: the unpacked package is named)
cmake -S "$source_dir/tests/consumer" -B "$root/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$root/usr" \
  -DVelmoZel_DIR="$libdir/cmake/VelmoZel" "${consumer_args[@]}" >/dev/null
ninja -C "$root/consumer" >/dev/null
for exe in consumer_single consumer_vek; do
  run LD_LIBRARY_PATH="$libdir" "$root/consumer/$exe" || fail "$exe failed"
  # (the loader lists what it loads, as ldd shows it)
  ldd_line=$(run LD_LIBRARY_PATH="$libdir" LD_TRACE_LOADED_OBJECTS=1 "$root/consumer/$exe" | grep VelmoZel)
  case $ldd_line in *"$root"*) ;; *) fail "$exe links $ldd_line, not the unpacked library" ;; esac
done
# ... and through pkg-config.
for pc in VelmoZel VelmoZelVek; do
  # shellcheck disable=SC2046
  $cxx -std=c++17 -o "$root/pc_$pc" "$source_dir/tests/consumer/main.cpp" \
    $(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --cflags --libs "$pc")
  run LD_LIBRARY_PATH="$libdir" "$root/pc_$pc" || fail "the pkg-config build against $pc failed"
done

# The tools.
for tool in velmozel velmozel-vek; do
  run "$root/usr/bin/$tool" tuning build "$source_dir/examples/tuning.json" -o "$root/tuning.bin"
  run "$root/usr/bin/$tool" run --scene "$source_dir/examples/scene.json" --tuning "$root/tuning.bin" \
    --format changes >/dev/null || fail "$tool run failed"
done

# The Python package, typed, on both libraries.
site=$root/usr/lib/python3/dist-packages
for f in py.typed _velmozel_single.pyi _velmozel_vek.pyi; do
  [ -f "$site/velmozel/$f" ] || fail "python3-velmozel has no velmozel/$f"
done
run PYTHONPATH="$site" "$python" - "$root" "$source_dir/examples/tuning.json" <<'PY'
import sys

import velmozel

root, tuning_json = sys.argv[1], sys.argv[2]
assert velmozel.__file__.startswith(root), velmozel.__file__
tuning = velmozel.Tuning.from_json(tuning_json)
assert tuning.check().accepted
for library in ("single", "vek"):
    out = velmozel.Engine(tuning=tuning, library=library).run({"exposure": {"analog_gain": 2.0}})
    assert isinstance(out, dict) and isinstance(out["rgbpp"], velmozel.Record), out
print("python3-velmozel: imported from", velmozel.__file__)
PY

# lintian: no errors (warnings are listed).
lintian --fail-on error --tag-display-limit 0 "$packages"/*.deb || fail "lintian found errors"
