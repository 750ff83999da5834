#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the fuzz targets (clang, libFuzzer, address and undefined sanitizers) and runs each for
# FUZZ_SECONDS seconds (default 60), starting from the seed corpus and the regression corpus. A crash input
# is minimised into fuzz/regressions/<target>/, which the test suite replays; the script then fails.
#
#   FUZZ_SECONDS=600 scripts/fuzz.sh                 # ten minutes each
#   FUZZ_TARGETS="runtime_vek json" scripts/fuzz.sh  # some targets only
set -euo pipefail
cd "$(dirname "$0")/.."

build=${FUZZ_BUILD:-build-fuzz}
seconds=${FUZZ_SECONDS:-60}
targets=${FUZZ_TARGETS:-"tuning_single tuning_vek runtime_single runtime_vek ull2 json scatter explorer"}
jobs=${JOBS:-$(nproc)}

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELMOZEL_BUILD_FUZZ=ON -DVELMOZEL_BUILD_TESTS=OFF -DVELMOZEL_BUILD_TOOLS=OFF >/dev/null
ninja -C "$build" -j "$jobs" >/dev/null

out="$build/fuzz"
rm -rf "$out/seeds"
"$out/velmozel_fuzz_seeds" "$out/seeds"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
failed=()
summary=()
for target in $targets; do
  corpus_name=${target%_single}
  corpus_name=${corpus_name%_vek}
  corpus="$out/corpus/$target"
  artifacts="$out/artifacts/$target"
  regressions="fuzz/regressions/$target"
  mkdir -p "$corpus" "$artifacts" "$regressions"
  log="$out/$target.log"
  echo "fuzz_$target: $seconds s"
  status=0
  "$out/fuzz_$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$corpus" "$out/seeds/$corpus_name" "$regressions" >"$log" 2>&1 || status=$?
  executions=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  if [ "$status" -ne 0 ]; then
    failed+=("$target")
    for crash in "$artifacts"/*; do
      [ -f "$crash" ] || continue
      name=$(basename "$crash")
      "$out/fuzz_$target" -minimize_crash=1 -max_total_time=60 -exact_artifact_path="$regressions/$name" \
        "$crash" >/dev/null 2>&1 || true
      [ -f "$regressions/$name" ] || cp "$crash" "$regressions/$name"
      rm -f "$crash"
      echo "  finding kept as $regressions/$name (log: $log)"
    done
    summary+=("$target: FAILED after $executions executions")
  else
    summary+=("$target: $executions executions, no finding")
  fi
done

echo
printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "findings in: ${failed[*]}" >&2
  exit 1
fi
