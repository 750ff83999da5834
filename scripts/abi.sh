#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The ABI of both shared libraries against the baseline recorded in abi/ (libabigail):
#   scripts/abi.sh check  [BUILD]   fails when a library of BUILD (default: build) breaks the baseline
#   scripts/abi.sh update [BUILD]   records the libraries of BUILD as the new baseline
# The build must carry debug info (RelWithDebInfo or Debug). Only the public interface counts: every type the
# headers in include/velmozel define, the classes they export with VELMOZEL_API and the free functions they
# declare with VELMOZEL_API (all in namespace velmozel). The records reach a camera stack through its own
# ISPPipe, not through a function of the libraries, so types count whether a public function reaches them or
# not. The libraries export more than the headers declare (the engine, the kernel blocks and the other names of
# cmake/exports.map); those names are checked one by one by scripts/exports.sh, not here.
# A check passes when the interface only grew (added functions, variables or types: reported, and recorded
# with `make abi-update` when meant). It fails on an incompatible change (abidiff's bit 8: a removed function,
# say) and on every other change abidiff reports (bit 4 with anything removed or changed: a record's layout,
# a function's signature), which abidiff leaves to a person to judge.
set -euo pipefail

mode="${1:-}"
build="${2:-build}"
root="$(cd "$(dirname "$0")/.." && pwd)"
headers="$root/include/velmozel"
baseline="$root/abi"
libraries=(VelmoZel VelmoZelVek)

case "$mode" in
  check | update) ;;
  *)
    echo "usage: $0 check|update [BUILD]" >&2
    exit 2
    ;;
esac
command -v abidw >/dev/null || { echo "abi: abidw not found (Debian package abigail-tools)" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The public symbols, by the start of their mangled names: members, vtables and typeinfo of the exported
# classes, and the exported free functions of namespace velmozel.
prefixes=()
for class in $(grep -ho 'class VELMOZEL_API [A-Za-z_0-9]*' "$headers"/*.h | awk '{print $3}' | sort -u); do
  prefixes+=("${#class}${class}")
done
for function in $(grep -h '^VELMOZEL_API ' "$headers"/*.h | sed -E 's/\(.*//; s/.*[^A-Za-z_0-9]//' | sort -u); do
  prefixes+=("8velmozel${#function}${function}")
done
public="^_Z(N[KV]*|T[VIS])?($(IFS='|'; echo "${prefixes[*]}"))"
cat >"$work/public.suppr" <<SUPPR
[suppress_function]
  symbol_name_not_regexp = $public
  drop = yes
[suppress_variable]
  symbol_name_not_regexp = $public
  drop = yes
SUPPR

# The public types: those the headers define (not those they only declare). A change of any other type the
# libraries carry (their own, the standard library's instantiations) is no change of the interface; a change
# inside a public type is reported as a change of that type.
types=$(grep -hoE '^\s*(struct|class|enum|union)( class)?( VELMOZEL_API)? [A-Za-z_][A-Za-z_0-9]*\s*[^;A-Za-z_0-9 ]' \
  "$headers"/*.h | grep -oE '[A-Za-z_][A-Za-z_0-9]*\s*[^;A-Za-z_0-9 ]$' | grep -oE '^[A-Za-z_0-9]+' | sort -u)
cat >"$work/types.suppr" <<SUPPR
[suppress_type]
  name_not_regexp = ^(velmozel::)?($(echo $types | tr ' ' '|'))(::.*)?\$
SUPPR

status=0
for lib in "${libraries[@]}"; do
  so="$build/lib$lib.so"
  [ -f "$so" ] || { echo "abi: $so not built" >&2; exit 2; }
  abidw --headers-dir "$headers" --suppressions "$work/public.suppr" --drop-private-types --load-all-types \
    --no-corpus-path \
    --no-comp-dir-path --no-show-locs --type-id-style hash --out-file "$work/lib$lib.abi" "$so"
  if [ "$mode" = update ]; then
    mkdir -p "$baseline"
    cp "$work/lib$lib.abi" "$baseline/lib$lib.abi"
    echo "abi: recorded $baseline/lib$lib.abi"
    continue
  fi
  rc=0
  abidiff --non-reachable-types --suppressions "$work/types.suppr" "$baseline/lib$lib.abi" "$work/lib$lib.abi" >"$work/lib$lib.diff" 2>&1 || rc=$?
  only_added=no
  if grep -q '^Functions changes summary: 0 Removed, 0 Changed' "$work/lib$lib.diff" &&
    grep -q '^Variables changes summary: 0 Removed, 0 Changed' "$work/lib$lib.diff" &&
    ! grep -Eq '^Unreachable types summary: ([1-9]|0 removed, [1-9])' "$work/lib$lib.diff"; then
    only_added=yes
  fi
  if [ $((rc & 8)) -ne 0 ] || { [ $((rc & 4)) -ne 0 ] && [ $only_added = no ]; }; then
    echo "abi: lib$lib: INCOMPATIBLE change against abi/lib$lib.abi:" >&2
    sed 's/^/    /' "$work/lib$lib.diff" >&2
    status=1
  elif [ $((rc & 3)) -ne 0 ]; then
    echo "abi: lib$lib: abidiff failed (status $rc):" >&2
    sed 's/^/    /' "$work/lib$lib.diff" >&2
    status=1
  elif [ $((rc & 4)) -ne 0 ]; then
    echo "abi: lib$lib: compatible changes (record them with 'make abi-update' when meant):"
    sed 's/^/    /' "$work/lib$lib.diff"
  else
    echo "abi: lib$lib: no change"
  fi
done
exit $status
