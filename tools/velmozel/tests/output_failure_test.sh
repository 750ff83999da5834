# SPDX-License-Identifier: Apache-2.0
# Output files when a write fails: every command that writes a file leaves no partial file (and an earlier
# file as it was), names the file and the reason, and exits 2. A write fails here because files are limited to
# 4 KiB (`ulimit -f`, with SIGXFSZ ignored: a write past the limit fails with EFBIG, "File too large"), which
# fails the writes of a full disk the same way without filling one.
source "$(dirname "$0")/lib.sh"

SCENE="$EXAMPLES/scene.json"
expect_ok "build example tuning" tuning build "$EXAMPLES/tuning.json" -o example.bin

# limited ARGS...: runs the tool as run_tool does, with files limited to 4 KiB.
limited() {
    (
        trap '' XFSZ
        ulimit -f 4
        exec "$VELMOZEL" "$@"
    ) >out.txt 2>err.txt
    RC=$?
}

# Every file in DIR, with its size.
listing() {
    (cd "$1" && find . -type f -printf '%p %s\n' | sort)
}

# Each line: what, the file written under out/ (for run --out: the start of the names), the command (OUT
# stands for that file).
while IFS='|' read -r what file command; do
    rm -rf out && mkdir out
    # An earlier file of that name stays as it was; out/rec starts empty.
    case "$file" in
        rec/*) mkdir -p out/rec ;;
        *) echo "earlier" >"out/$file" ;;
    esac
    before="$(listing out)"
    read -r -a args <<<"${command//OUT/out/$file}"
    limited "${args[@]}"
    [ "$RC" -eq 2 ] || fail "$what: exit status $RC, expected 2"
    grep -qF "out/$file" err.txt || fail "$what: the error does not name out/$file: $(cat err.txt)"
    grep -qF "File too large" err.txt || fail "$what: the error does not give the reason: $(cat err.txt)"
    case "$file" in
        rec/*)
            # The dumps written before the failure are whole; no temporary file is left.
            listing out | grep -v -E '^\./rec/ZelDump_Zel_[A-Za-z]+[0-9]+\.bin [0-9]+$' |
                grep -q . && fail "$what: files other than whole dumps: $(listing out)"
            listing out | grep -q 'ispConfigOut' && fail "$what: a kernel-record image was written past the limit"
            ;;
        *) [ "$(listing out)" = "$before" ] || fail "$what: the directory changed: $(listing out)" ;;
    esac
done <<EOF
tuning build|tuning.bin|tuning build $EXAMPLES/tuning.json -o OUT
tuning show|tuning.json|tuning show example.bin -o OUT
report|report.html|report --scene $SCENE --tuning example.bin -o OUT
run --out|rec/ZelDump_Zel_|run --scene $SCENE --tuning example.bin --format summary --out out/rec
EOF

# The explorer's save: the server runs with the same limit; the save is refused with the file and the reason,
# and the tuning file stays as it was.
cp "$EXAMPLES/tuning.json" tuning.json
(
    trap '' XFSZ
    ulimit -f 4
    exec "$VELMOZEL" explore --tuning tuning.json --scene "$SCENE"
) >server.txt 2>server-err.txt &
SERVER=$!
for _ in $(seq 1 100); do
    grep -q "http://127.0.0.1:" server.txt 2>/dev/null && break
    sleep 0.2
done
PORT="$(grep -o '127\.0\.0\.1:[0-9]*' server.txt | head -1 | cut -d: -f2)"
if [ -z "$PORT" ]; then
    fail "explore printed no address"
else
    python3 - "$PORT" "$WORK/tuning.json" <<'PY' || fail "explore save (above)"
import http.client, json, sys
port, path = int(sys.argv[1]), sys.argv[2]
def ask(what, body):
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    c.request("POST", what, body=json.dumps(body), headers={"Content-Type": "application/json"})
    r = c.getresponse()
    return r.status, json.loads(r.read().decode())
status, reply = ask("/api/edit", {"op": {}, "param": {"block": 17, "param": 4}, "set": {"index": 0, "value": 17}})
if status != 200:
    sys.exit("edit: status %d: %s" % (status, reply))
status, reply = ask("/api/save", {})
error = reply.get("error", "")
if status != 500 or path not in error or "File too large" not in error:
    sys.exit("save: status %d: %s" % (status, reply))
PY
    cmp -s tuning.json "$EXAMPLES/tuning.json" || fail "explore: the tuning file changed although the save failed"
    [ "$(ls | grep -c '^tuning\.json')" = 1 ] || fail "explore: a temporary file is left: $(ls)"
fi
kill -TERM "$SERVER" 2>/dev/null
wait "$SERVER"

finish
