#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs the velmozel tool under valgrind memcheck on the example tuning and scene (both libraries, one and two
# pipes) and fails on any memory error or any leaked block, reachable or not, but for the blocks that
# scripts/memcheck.supp names (a system library's, allocated at start-up and kept until exit).
#   scripts/check-memory.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
tools="$build/tools/velmozel"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

memcheck() {
  echo "memcheck: $*"
  valgrind --quiet --error-exitcode=1 --leak-check=full --show-leak-kinds=all --errors-for-leak-kinds=all \
    --num-callers=50 --suppressions=scripts/memcheck.supp \
    "$@" >"$work/out.txt"
}

memcheck "$tools/velmozel" --version
memcheck "$tools/velmozel" tuning build examples/tuning.json -o "$work/tuning.bin"
memcheck "$tools/velmozel" tuning check "$work/tuning.bin"
memcheck "$tools/velmozel" run --scene examples/scene.json --tuning "$work/tuning.bin" --out "$work/dumps"
# the replay completes the dumps from the scene (static defects, a reset) and reproduces them exactly
memcheck "$tools/velmozel" replay "$work/dumps/ZelDump" --tuning "$work/tuning.bin" --scene examples/scene.json
two_pipes=tools/velmozel/tests/data/two_pipe_scene.json
memcheck "$tools/velmozel-vek" run --scene "$two_pipes" --tuning "$work/tuning.bin" --out "$work/two" \
  --format summary
memcheck "$tools/velmozel-vek" replay "$work/two/ZelDump" --tuning "$work/tuning.bin" --scene "$two_pipes"
memcheck "$tools/velmozel-vek" run --scene examples/scene.json --tuning "$work/tuning.bin" --pipes 2 \
  --pipe-version 2 --format summary
echo "memcheck: no errors, no leaks"
