#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# What the aarch64 build needs, when it is missing (Debian): the cross toolchain and qemu-user on this machine,
# and a folder that holds Debian's arm64 packages the build links and the emulator runs on (the C and C++
# runtime with the sanitizers' runtimes, GoogleTest, cpp-httplib, Python with NumPy, and the header-only
# libraries).
#
# The arm64 packages are unpacked into that folder with dpkg-deb -x rather than installed beside this machine's
# own: a multiarch install of them would have to bring this machine's packages to the same versions, and this
# way nothing of this machine's is replaced or removed. Only the arm64 package lists are added to apt.
# Usage: install-arm64-deps.sh SYSROOT
set -euo pipefail
sysroot=$1
source_dir=$(cd "$(dirname "$0")/.." && pwd)

sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
host_packages=(g++-aarch64-linux-gnu qemu-user)
# The arm64 packages the build and the emulated runs take; apt adds what they depend on.
arm64_packages=(libc6:arm64 libstdc++6:arm64 libasan8:arm64 libubsan1:arm64 libgtest-dev:arm64 libgmock-dev:arm64
                libcpp-httplib-dev:arm64 libpython3-dev:arm64 python3:arm64 python3-numpy:arm64 nlohmann-json3-dev
                libcli11-dev pybind11-dev)

"$source_dir/scripts/install-deps.sh"

missing=()
for p in "${host_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  echo "adding the arm64 package lists to apt"
  $sudo_cmd dpkg --add-architecture arm64
  $sudo_cmd apt-get update -qq
elif [ ${#missing[@]} -gt 0 ]; then
  $sudo_cmd apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends --no-remove \
    "${missing[@]}"
fi

# The folder is laid once for a list of packages (and a version of this script); its stamp holds the list and
# the versions unpacked.
stamp=$sysroot/.packages
wanted="# $(sha1sum <"$0" | cut -c 1-12) ${arm64_packages[*]}"
if [ -f "$stamp" ] && [ "$(head -n 1 "$stamp")" = "$wanted" ]; then
  exit 0
fi

# Which packages, at which versions: what apt would install on an arm64 machine that has none of them (an
# empty package status), without the packages of this machine's architecture that some arm64 packages name
# (dpkg, tar: tools of the installer, not of the programs), and without the development files of the C
# library, which the cross toolchain brings itself (its own would come before the C++ library's headers).
c_library_dev="libc6-dev linux-libc-dev libcrypt-dev libnsl-dev libtirpc-dev"
empty_status=$(mktemp)
trap 'rm -f "$empty_status"' EXIT
plan=$(apt-get -s -o Dir::State::status="$empty_status" -o APT::Get::Show-Versions=false \
  --no-install-recommends install "${arm64_packages[@]}" |
  sed -n 's/^Conf \([^ ]*\) (\([^ ]*\) .*\[\([a-z0-9]*\)\])$/\1 \2 \3/p' | sed 's/:arm64 / /' |
  awk -v skip="$c_library_dev" 'BEGIN { split(skip, s, " "); for (i in s) dev[s[i]] = 1 }
       ($3 == "arm64" || $3 == "all") && !($1 in dev)' | sort)
[ -n "$plan" ] || { echo "install-arm64-deps: apt found no arm64 packages to unpack" >&2; exit 1; }

echo "laying the arm64 packages in $sysroot ($(wc -l <<<"$plan") packages)"
rm -rf "$sysroot"
mkdir -p "$sysroot/.debs"
specs=()
while read -r name version arch; do
  if [ "$arch" = all ]; then specs+=("$name=$version"); else specs+=("$name:$arch=$version"); fi
done <<<"$plan"
# (as root, apt would hand the download to its own user, who may not write the folder)
sandbox=()
[ "$(id -u)" -eq 0 ] && sandbox=(-o APT::Sandbox::User=root)
(cd "$sysroot/.debs" && apt-get download -qq "${sandbox[@]}" "${specs[@]}")
# Beside the files, in .shlibs/, what dpkg-shlibdeps reads to name the package of a shared library when it
# works out the dependencies of arm64 packages (build-packages.sh): the symbols and shlibs files of every
# package that has them, beside links to its libraries, laid out as the build trees of those packages.
shlibs=$sysroot/.shlibs
mkdir -p "$shlibs/debian"
: >"$shlibs/debian/control"
for deb in "$sysroot"/.debs/*.deb; do
  dpkg-deb -x "$deb" "$sysroot"
  control=$sysroot/.debs/control
  rm -rf "$control"
  dpkg-deb -e "$deb" "$control"
  [ -f "$control/symbols" ] || [ -f "$control/shlibs" ] || continue
  tree=$shlibs/debian/$(dpkg-deb -f "$deb" Package)
  mkdir -p "$tree/DEBIAN"
  for f in symbols shlibs; do
    if [ -f "$control/$f" ]; then cp "$control/$f" "$tree/DEBIAN/"; fi
  done
  dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | grep -E '/[^/]+[.]so([.][0-9.]+)?$' |
    while read -r path; do
      mkdir -p "$tree/$(dirname "$path")"
      ln -sfn "$(realpath -m --relative-to="$tree/$(dirname "$path")" "$sysroot/$path")" "$tree/$path"
    done
done
rm -rf "$sysroot/.debs"
# Links that point at an absolute path point into the folder instead.
find "$sysroot" -type l -lname '/*' -print0 | while IFS= read -r -d '' link; do
  target=$(readlink "$link")
  ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$sysroot$target")" "$link"
done
# The links that the install scripts of the reference BLAS and LAPACK make (through update-alternatives).
libdir=$sysroot/usr/lib/aarch64-linux-gnu
for lib in blas lapack; do
  if [ -f "$libdir/$lib/lib$lib.so.3" ]; then ln -sfn "$lib/lib$lib.so.3" "$libdir/lib$lib.so.3"; fi
done
{ echo "$wanted"; echo "$plan"; } >"$stamp"
