#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The same records on x86-64 and aarch64, bit for bit: each library's record stream (tests/identity/
# record_stream.cpp: the tuning containers, the record-identity corpus and the runtime fuzz seeds) is written
# by the aarch64 build under the emulator, once per vector form that aarch64 processors run (Advanced SIMD
# only, and SVE at the shortest, a middle and the longest vector length), and compared byte for byte with the
# same scenes played here; the stream goes through a pipe, never to disk. Any difference is listed (scene, hand-over, record, field, element and byte) and
# fails the check.
# Usage: compare-architectures.sh BUILD_DIR ARM64_BUILD_DIR (both built with their record streams)
set -euo pipefail
build=$1
arm64=$2

work=$(mktemp -d "$arm64/compare-architectures.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The runtime seeds, as this machine writes them: both architectures play the same bytes.
"$build/fuzz/velmozel_fuzz_seeds" "$work/seeds"
seeds=$work/seeds/runtime

# qemu's processors: name, then QEMU_CPU
processors=("Advanced SIMD" "max,sve=off"
            "SVE 128-bit" "max,sve-default-vector-length=16"
            "SVE 512-bit" "max,sve-default-vector-length=64"
            "SVE 2048-bit" "max,sve-default-vector-length=256")
status=0
for library in VelmoZel VelmoZelVek; do
  for ((i = 0; i < ${#processors[@]}; i += 2)); do
    echo "aarch64 (${processors[i]}) and x86-64:"
    QEMU_CPU=${processors[i + 1]} "$arm64/launchers/${library}_record_stream" write - "$seeds" |
      "$build/tests/${library}_record_stream" compare - "$seeds" || status=1
  done
done
exit $status
