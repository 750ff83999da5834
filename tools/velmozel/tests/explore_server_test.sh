# SPDX-License-Identifier: Apache-2.0
# velmozel explore: the server around the explorer, without a browser. It prints its loopback address,
# serves the page and the requests to its own address only, bounds bodies before reading them, stops on
# SIGTERM with status 0 and writes the tuning only when asked to save; bad input stops it at once with 2.
source "$(dirname "$0")/lib.sh"

cp "$EXAMPLES/tuning.json" tuning.json
cp tuning.json opened.json
"$VELMOZEL" explore --tuning tuning.json --scene "$EXAMPLES/scene.json" >server.txt 2>server-err.txt &
SERVER=$!
for _ in $(seq 1 100); do
    grep -q "http://127.0.0.1:" server.txt 2>/dev/null && break
    sleep 0.2
done
PORT="$(grep -o '127\.0\.0\.1:[0-9]*' server.txt | head -1 | cut -d: -f2)"
if [ -z "$PORT" ]; then
    fail "explore printed no address"
    kill "$SERVER" 2>/dev/null
else
    # Each line: expected status, method, path, extra headers (Name=value, comma separated), body.
    python3 - "$PORT" <<'PY' || fail "explore: requests (above)"
import http.client, json, sys
port = int(sys.argv[1])
own = "127.0.0.1:%d" % port
run = json.dumps({"op": {"analog_gain": 12}, "param": {"block": 27, "param": 9}})
cases = [
    ("the page", 200, "GET", "/", {"Host": own}, None),
    ("the page by name", 200, "GET", "/", {"Host": "localhost:%d" % port}, None),
    ("another host", 403, "GET", "/", {"Host": "evil.example:%d" % port}, None),
    ("another origin", 403, "POST", "/api/run", {"Host": own, "Origin": "http://evil.example",
                                                  "Content-Type": "application/json"}, run),
    ("a text body", 415, "POST", "/api/run", {"Host": own, "Content-Type": "text/plain"}, run),
    ("a body past the bound", 413, "POST", "/api/run", {"Host": own, "Content-Type": "application/json"},
     "x" * 70000),
    ("a path", 404, "GET", "/../tuning.json", {"Host": own}, None),
    ("a run", 200, "POST", "/api/run", {"Host": own, "Origin": "http://" + own,
                                         "Content-Type": "application/json"}, run),
    ("a bad run", 400, "POST", "/api/run", {"Host": own, "Content-Type": "application/json"}, '{"op": 1}'),
]
failed = 0
for what, status, method, path, headers, body in cases:
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    c.putrequest(method, path, skip_host=True)
    for k, v in headers.items():
        c.putheader(k, v)
    data = body.encode() if body is not None else None
    if data is not None:
        c.putheader("Content-Length", str(len(data)))
    c.endheaders(data)
    r = c.getresponse()
    text = r.read().decode()
    if r.status != status:
        print("%s: status %d, expected %d: %s" % (what, r.status, status, text[:200]), file=sys.stderr)
        failed += 1
    if what == "the page" and "VelmoZel explorer" not in text:
        print("the page: not the explorer's", file=sys.stderr)
        failed += 1
    if what == "a run":
        reply = json.loads(text)
        if "chart-data" not in reply["records"] or reply["op"]["analog_gain"] != 12:
            print("a run: no charts, or not at gain 12", file=sys.stderr)
            failed += 1
sys.exit(1 if failed else 0)
PY
    kill -TERM "$SERVER"
    wait "$SERVER"
    RC=$?
    [ "$RC" -eq 0 ] || fail "explore: exit status $RC after SIGTERM"
    grep -q "refused GET /: host \"evil.example" server-err.txt || fail "explore: the refusal is not logged"
    cmp -s tuning.json opened.json || fail "explore: the tuning file changed without a save"
fi

expect_status "explore of a missing tuning" 2 "missing.json" explore --tuning missing.json
expect_status "explore without a tuning" 2 "--tuning is required" explore
printf '{"records": []}' >empty.json
expect_status "explore of a tuning the engine refuses" 2 "empty.json" explore --tuning empty.json
expect_status "explore on a port out of range" 2 "port" explore --tuning tuning.json --port 70000

finish
