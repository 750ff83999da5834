# SPDX-License-Identifier: Apache-2.0
# velmozel tuning diff --format html: the page draws every changed parameter of the JSON output old against
# new, with the values `tuning eval` gives each tuning, and lists every record field the JSON says moved.
source "$(dirname "$0")/lib.sh"

expect_ok "build example tuning" tuning build "$EXAMPLES/tuning.json" -o old.bin
# A node of a surface (bnr 4), an element of a table (lin 0 at total gain 1, 6500 K), a parameter removed.
python3 - "$EXAMPLES/tuning.json" new.json <<'EDIT'
import json, sys
d = json.load(open(sys.argv[1]))
s = next(r for r in d["records"] if r.get("kind") == "cpf")["sections"][0]
k = {r["kernel"]: r for r in s["records"]}
param = lambda kernel, i: next(x for x in k[kernel]["params"] if x["id"] == i)
param("bnr", 4)["data"][1][1] = 33
param("lin", 0)["data"][0][1][5] += 300
k["yeenr"]["params"] = [x for x in k["yeenr"]["params"] if x["id"] != 8]
json.dump(d, open(sys.argv[2], "w"))
EDIT
expect_status "html diff" 1 "" tuning diff old.bin new.json --format html -o diff.html
expect_status "json diff" 1 "" tuning diff old.bin new.json --format json
cp out.txt diff.json
expect_ok "build new tuning" tuning build new.json -o new.bin

python3 - diff.html diff.json "$VELMOZEL" <<'CHECK' || fail "the page does not draw what the diff holds"
import html, json, re, subprocess, sys
page, diff, velmozel = open(sys.argv[1]).read(), json.load(open(sys.argv[2])), sys.argv[3]
charts = [json.loads(m) for m in re.findall(r'<script type="application/json" class="chart-data">(.*?)</script>', page)]
drawn = {(c["block"], c["param"]) for c in charts}
changed = {(c["block"], c["param"]) for c in diff["tuning"] if c["what"] == "parameter"}
assert drawn == changed and len(charts) == 3, (drawn, changed)
for c in charts:
    assert c["chart"] == "tuning-change"
    if c["kernel"] == "bnr":  # a surface: old, new and their difference cell by cell
        s = c["samples"]
        diffs = [n - o for ro, rn in zip(s["old"], s["new"]) for o, n in zip(ro, rn)]
        assert diffs == [d for row in s["difference"] for d in row] and max(diffs) == 5, c["kernel"]
    if c["kernel"] == "lin":  # a table: at the node that changed, what tuning eval gives each tuning
        point = c["points"][0]
        assert point["name"] == "total_gain 1, color_temperature 6500", point
        for side, blob in (("old", "old.bin"), ("new", "new.bin")):
            out = subprocess.run([velmozel, "tuning", "eval", blob, "--kernel", "lin", "--param", "0", "--gain", "1",
                                  "--digital-gain", "1", "--cct", "6500"], capture_output=True, text=True, check=True)
            assert point[side] == [int(v) for v in out.stdout.split("\n")[-2].split()], (side, point[side][:8])
        assert point["new"][5] - point["old"][5] == 300
    if c["kernel"] == "yeenr":  # removed: drawn as the old tuning had it
        assert c["new"] is None and c["old"] is not None and "old_chart" in c, c["kernel"]
text = html.unescape(re.sub(r"<[^>]+>", " ", page))
for f in diff["records"]["fields"]:
    assert f["slot"] + "." + f["field"] in text, f
CHECK

# The same tuning: a page that says so, exit 0.
expect_ok "html diff of the same tuning" tuning diff old.bin "$EXAMPLES/tuning.json" --format html -o same.html
grep -qF "The two hold the same tuning as the engine reads it." same.html || fail "same tuning: not said"

# A page needs a file; a failed write leaves nothing.
expect_status "html without -o" 2 "--format html writes a page" tuning diff old.bin new.json --format html
expect_status "unwritable page" 2 "cannot" tuning diff old.bin new.json --format html -o /nonexistent/d.html

finish
