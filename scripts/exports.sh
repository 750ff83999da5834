#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The names both shared libraries export, against the lists recorded in abi/exports-lib<Library>.txt:
#   scripts/exports.sh check  [BUILD] [LIBRARY...]   fails when a library of BUILD (default: build) exports a
#                                                    name the list lacks or lacks a name the list holds
#   scripts/exports.sh update [BUILD] [LIBRARY...]   records the exports of the libraries of BUILD as the lists
# LIBRARY is VelmoZel or VelmoZelVek (default: both). NM names the nm that reads the build's libraries (the
# cross build's, say; default: nm). What a library may export is cmake/exports.map; a list holds the defined
# dynamic symbols one by one, demangled, without addresses or kinds, sorted, so it is the same on every
# architecture. A new export (or a lost one) is a decision: the check fails until the list records it.
set -euo pipefail

mode="${1:-}"
build="${2:-build}"
shift $(($# > 2 ? 2 : $#))
libraries=("$@")
[ ${#libraries[@]} -gt 0 ] || libraries=(VelmoZel VelmoZelVek)
root="$(cd "$(dirname "$0")/.." && pwd)"
nm="${NM:-nm}"

case "$mode" in
  check | update) ;;
  *)
    echo "usage: $0 check|update [BUILD] [LIBRARY...]" >&2
    exit 2
    ;;
esac

exports() {
  "$nm" --dynamic --defined-only --demangle "$1" | sed -E 's/^[0-9a-fA-F]* *[A-Za-z] //' | LC_ALL=C sort -u
}

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

status=0
for lib in "${libraries[@]}"; do
  so="$build/lib$lib.so"
  list="$root/abi/exports-lib$lib.txt"
  [ -f "$so" ] || { echo "exports: $so not built" >&2; exit 2; }
  if [ "$mode" = update ]; then
    exports "$so" >"$list"
    echo "exports: recorded $(wc -l <"$list") names in abi/exports-lib$lib.txt"
    continue
  fi
  [ -f "$list" ] || { echo "exports: abi/exports-lib$lib.txt missing (make exports-update)" >&2; exit 2; }
  if diff -u --label "abi/exports-lib$lib.txt" --label "lib$lib.so" "$list" <(exports "$so") >"$work/lib$lib.diff"; then
    echo "exports: lib$lib: $(wc -l <"$list") names, as recorded"
  else
    echo "exports: lib$lib exports other names than abi/exports-lib$lib.txt records" \
      "(+ exported, not recorded; - recorded, not exported):" >&2
    grep -E '^[-+][^-+]' "$work/lib$lib.diff" | sed 's/^/    /' >&2
    echo "  A name of the interface belongs in cmake/exports.map (and the public ones are marked VELMOZEL_API);" \
      "an export that is meant is recorded with 'make exports-update' (scripts/exports.sh update BUILD) and" \
      "committed with abi/." >&2
    status=1
  fi
done
exit $status
