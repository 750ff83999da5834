# SPDX-License-Identifier: Apache-2.0
# The engine's log on standard error: nothing by default for a tuning the engine accepts with warnings; its
# warnings at VELMOZEL_LOG=info or -v; each reset at -vv; nothing at -q.
source "$(dirname "$0")/lib.sh"

expect_ok "build edge" tuning build "$DATA/edge_tuning.json" -o edge.bin
finding="velmozel: info: tuning: record 3 (tuning_index 1), section 0, domain 2 is invalid: it names a gage the section does not have"
count="velmozel: warning: tuning: accepted with "

# expect_log DESCRIPTION EXPECTED-LINE-COUNT PATTERN...: the last command's standard error has that many lines
# and holds every pattern.
expect_log() {
    local what="$1" lines="$2"
    shift 2
    [ "$(wc -l <err.txt)" -eq "$lines" ] || { fail "$what: $(wc -l <err.txt) lines on standard error, expected $lines"; sed 's/^/    /' err.txt >&2; }
    for pattern in "$@"; do
        grep -qF -- "$pattern" err.txt || fail "$what: standard error lacks \"$pattern\""
    done
}

unset VELMOZEL_LOG
expect_ok "run by default" run --tuning edge.bin --frames 1
expect_log "run by default" 0

VELMOZEL_LOG=info expect_ok "run at VELMOZEL_LOG=info" run --tuning edge.bin --frames 1
info_lines="$(grep -c '^velmozel: info: tuning: ' err.txt)"
[ "$info_lines" -ge 5 ] || fail "VELMOZEL_LOG=info: $info_lines warnings of the tuning, expected every one"
expect_log "run at VELMOZEL_LOG=info" "$((info_lines + 1))" "$count$info_lines warnings" "$finding"
grep -q "debug" err.txt && fail "VELMOZEL_LOG=info logs debug messages"

expect_ok "run -v" run --tuning edge.bin --frames 1 -v
expect_log "run -v" "$((info_lines + 1))" "$count$info_lines warnings" "$finding"

VELMOZEL_LOG=warning expect_ok "run at VELMOZEL_LOG=warning" run --tuning edge.bin --frames 1
expect_log "run at VELMOZEL_LOG=warning" 1 "$count$info_lines warnings"

expect_ok "run -vv" -vv run --tuning edge.bin --frames 1
grep -qF "velmozel: debug: engine: reset: frame " err.txt || fail "-vv: no reset logged"

VELMOZEL_LOG=debug expect_ok "run -q" -q run --tuning edge.bin --frames 1
expect_log "run -q" 0

VELMOZEL_LOG=loud expect_ok "run at an unknown level" run --tuning edge.bin --frames 1
expect_log "run at an unknown level" 1 "velmozel: warning: engine: VELMOZEL_LOG=loud is not a log level; logging errors"

expect_status "-v and -q" 2 "excludes" -v -q run --tuning edge.bin --frames 1

finish
