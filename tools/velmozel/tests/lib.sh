# SPDX-License-Identifier: Apache-2.0
# Helpers of the end-to-end tests of the velmozel tool. Each test script is run as
#   bash <script> <path of the built velmozel> <source directory>
# and works in a temporary directory of its own.
set -u
VELMOZEL="$1"
SOURCE_DIR="$2"
DATA="$SOURCE_DIR/tools/velmozel/tests/data"
EXAMPLES="$SOURCE_DIR/examples"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
FAILURES=0

fail() {
    echo "FAIL: $*" >&2
    FAILURES=$((FAILURES + 1))
}

# run_tool ARGS...: runs the tool, leaving its status in $RC, its output in out.txt and its errors in err.txt.
run_tool() {
    "$VELMOZEL" "$@" >out.txt 2>err.txt
    RC=$?
}

# expect_ok DESCRIPTION ARGS...: the command succeeds.
expect_ok() {
    local what="$1"
    shift
    run_tool "$@"
    if [ "$RC" -ne 0 ]; then
        fail "$what: exit status $RC"
        sed 's/^/    /' err.txt >&2
    fi
}

# expect_status DESCRIPTION STATUS PATTERN ARGS...: the command exits with STATUS and its standard error
# contains PATTERN (a fixed string).
expect_status() {
    local what="$1" status="$2" pattern="$3"
    shift 3
    run_tool "$@"
    if [ "$RC" -ne "$status" ]; then
        fail "$what: exit status $RC, expected $status"
        sed 's/^/    /' err.txt >&2
    elif [ -n "$pattern" ] && ! grep -qF -- "$pattern" err.txt; then
        fail "$what: standard error lacks \"$pattern\""
        sed 's/^/    /' err.txt >&2
    fi
}

# expect_output DESCRIPTION PATTERN: the last command's standard output contains PATTERN (a fixed string).
expect_output() {
    if ! grep -qF -- "$2" out.txt; then
        fail "$1: output lacks \"$2\""
        head -20 out.txt | sed 's/^/    /' >&2
    fi
}

# expect_line DESCRIPTION LINE: the last command's last line of output is exactly LINE.
expect_last_line() {
    local last
    last="$(tail -n 1 out.txt)"
    if [ "$last" != "$2" ]; then
        fail "$1: last line \"$last\", expected \"$2\""
    fi
}

# expect_valid_json DESCRIPTION FILE: the file is well-formed JSON (checked when jq or python3 is at hand).
expect_valid_json() {
    if command -v jq >/dev/null 2>&1; then
        jq empty "$2" 2>/dev/null || fail "$1: not valid JSON"
    elif command -v python3 >/dev/null 2>&1; then
        python3 -m json.tool "$2" >/dev/null 2>&1 || fail "$1: not valid JSON"
    fi
}

finish() {
    if [ "$FAILURES" -ne 0 ]; then
        echo "$FAILURES check(s) failed" >&2
        exit 1
    fi
    exit 0
}
