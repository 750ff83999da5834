# SPDX-License-Identifier: Apache-2.0
"""Checks of `velmozel tuning diff`: planted changes against the example tuning, each named exactly and
moving only the record fields that read it; the records part against `velmozel run` on both tunings.

Run as: python3 tuning_diff_check.py VELMOZEL SOURCE_DIR (in a scratch directory)."""
import copy
import json
import subprocess
import sys

VELMOZEL, SOURCE = sys.argv[1], sys.argv[2]
EXAMPLE = SOURCE + "/examples/tuning.json"
SCENE = SOURCE + "/examples/scene.json"
failures = []


def fail(what):
    failures.append(what)
    print("FAIL: " + what, file=sys.stderr)


def tool(*args):
    return subprocess.run([VELMOZEL, *args], capture_output=True, text=True)


def diff(old, new, *options):
    r = tool("tuning", "diff", old, new, "--format", "json", *options)
    if r.returncode not in (0, 1):
        fail("diff %s %s: exit %d: %s" % (old, new, r.returncode, r.stderr))
        return r.returncode, None
    return r.returncode, json.loads(r.stdout)


def write(path, doc):
    with open(path, "w") as f:
        json.dump(doc, f)
    return path


def section(doc):
    return next(r for r in doc["records"] if r["kind"] == "cpf")["sections"][0]


def kernel(doc, name):
    return next(k for k in section(doc)["records"] if k["kernel"] == name)


def param(doc, name, pid):
    return next(p for p in kernel(doc, name)["params"] if p["id"] == pid)


def reads():
    table = json.loads(tool("tuning", "reads").stdout)["reads"]
    return {(r["block"], r["param"]): r["field"] for r in table}


READS = reads()
base = json.load(open(EXAMPLE))

# Each case: a name, how to plant the change, the changes the tuning part names (what, change, kernel,
# param, reach), and the record fields allowed to move (None: those the changed parameters fill; a set of
# slots: any field of them).


def one_node(d):
    param(d, "bnr", 4)["data"][0][0] += 3


def gage_nodes(d):
    next(g for g in section(d)["gages"] if g["id"] == 3)["nodes"] = [5000, 6000]


def add_remove(d):
    bnr = kernel(d, "bnr")
    bnr["params"] = [p for p in bnr["params"] if p["id"] != 4]
    bnr["params"].append({"id": 5, "type": "u8", "domain": 1, "data": [[40, 40, 40], [30, 30, 30], [20, 20, 20]]})


def vek_only(d):
    param(d, "vhdr", 0)["data"] = [[v + 5 for v in row] for row in param(d, "vhdr", 0)["data"]]


def no_kernel(d):
    kernel(d, "bnr")["params"].append({"id": 99, "type": "u8", "domain": 1, "data": [1] * 9})


def no_kernel_changed(d):
    no_kernel(d)
    param(d, "bnr", 99)["data"][4] = 7


def invalid_domain(d):
    section(d)["domains"].append({"id": 9, "gages": [77]})
    kernel(d, "bnr")["params"].append({"id": 5, "type": "u8", "domain": 9, "data": [1]})


def invalid_domain_changed(d):
    invalid_domain(d)
    param(d, "bnr", 5)["data"] = [9]


def no_ull2(d):
    d["records"] = [r for r in d["records"] if r["kind"] != "ull2"]


dm_awb = {(19, p) for p in range(7)} | {(12, 4)}
cases = [
    ("one node of one parameter", None, one_node, [("parameter", "changed", "bnr", 4, "kernel")], {"bnr.tuned_4"}),
    ("a gage's nodes", None, gage_nodes, [("gage", "changed", None, -1, "")],
     {"dm." + READS[k] for k in dm_awb} | {"awb." + READS[k] for k in dm_awb}),
    ("a parameter added and one removed", None, add_remove,
     [("parameter", "removed", "bnr", 4, "kernel"), ("parameter", "added", "bnr", 5, "kernel")],
     {"bnr.tuned_4", "bnr.tuned_5"}),
    ("a parameter only the Vek library reads (single)", None, vek_only,
     [("parameter", "changed", "vhdr", 0, "other_library")], set()),
    ("the low-light record removed (records pair by kind, not position)", None, no_ull2,
     [("record", "removed", None, -1, "")], set()),
    ("a parameter no kernel reads", no_kernel, no_kernel_changed,
     [("parameter", "changed", "bnr", 99, "no_kernel")], set()),
    ("a parameter the engine cannot use", invalid_domain, invalid_domain_changed,
     [("parameter", "changed", "bnr", 5, "unusable")], set()),
]

for name, plant_old, plant_new, expected, allowed in cases:
    old = copy.deepcopy(base)
    if plant_old:
        plant_old(old)
    new = copy.deepcopy(old)
    plant_new(new)
    rc, d = diff(write("old.json", old), write("new.json", new))
    if d is None:
        continue
    if rc != 1 or d["same"]:
        fail("%s: exit %d, same %s" % (name, rc, d["same"]))
    got = [(c["what"], c["change"], c["kernel"], c["param"], c["reach"]) for c in d["tuning"]]
    if got != expected:
        fail("%s: the tuning part names %s, expected %s" % (name, got, expected))
    moved = {f["slot"] + "." + f["field"] for f in d["records"]["fields"]}
    if not moved <= allowed:
        fail("%s: fields moved that do not read the change: %s" % (name, sorted(moved - allowed)))
    if allowed and not moved:
        fail("%s: no record field moved" % name)

# The one-node change names its node and value.
old, new = copy.deepcopy(base), copy.deepcopy(base)
one_node(new)
_, d = diff(write("old.json", old), write("new.json", new))
c = d["tuning"][0]
if c["values"] != [{"index": 0, "element": 0, "nodes": [1, 2800], "old": 16, "new": 19}] or c["largest"] != 3:
    fail("one node: values %s, largest %s" % (c["values"], c["largest"]))
if c["fields"] != ["bnr.tuned_4"] or c["axes"] != ["total_gain", "color_temperature"]:
    fail("one node: fields %s, axes %s" % (c["fields"], c["axes"]))

# The Vek library reads the video-HDR tuning on pipe version 2: there its change reaches the vhdr record.
new = copy.deepcopy(base)
vek_only(new)
rc, d = diff(write("old.json", base), write("new.json", new), "--library", "vek")
if d is not None:
    reach = [c["reach"] for c in d["tuning"]]
    slots = {f["slot"] for f in d["records"]["fields"]}
    if rc != 1 or reach != ["kernel"] or slots != {"vhdr"}:
        fail("vek: exit %d, reach %s, moved slots %s" % (rc, reach, slots))
    if {p["pipe_version"] for p in d["records"]["points"]} != {0, 1, 2}:
        fail("vek: the grid covers pipe versions %s" % {p["pipe_version"] for p in d["records"]["points"]})

# The same tuning: a description against its container, and against one section per frame use instead of
# one shared section.
subprocess.run([VELMOZEL, "tuning", "build", EXAMPLE, "-o", "example.bin"], check=True)
split = copy.deepcopy(base)
cpf = next(r for r in split["records"] if r["kind"] == "cpf")
cpf["sections"].append(copy.deepcopy(cpf["sections"][0]))
cpf["use"] = [0, 1]
for old, new in [(EXAMPLE, "example.bin"), ("example.bin", write("split.json", split))]:
    rc, d = diff(old, new)
    if rc != 0 or d is None or not d["same"] or d["tuning"] or d["records"]["fields"]:
        fail("same tuning %s %s: exit %d" % (old, new, rc))

# A grid of KEY=FROM:TO:COUNT points, on every frame use and tuning index the tunings hold.
new = copy.deepcopy(split)
next(r for r in new["records"] if r["kind"] == "cpf")["sections"][1]["records"][2]["params"][0]["data"][0][0] += 1
rc, d = diff("example.bin", write("still.json", new), "--grid", "gain=1:16:4,cct=2800:6500:3")
if d is not None:
    points = d["records"]["points"]
    if len(points) != 4 * 3 * 2 * 2 or {p["frame_use"] for p in points} != {0, 1}:
        fail("grid: %d points, frame uses %s" % (len(points), {p["frame_use"] for p in points}))
    if sorted({p["gain"] for p in points}) != [1, 6, 11, 16]:
        fail("grid: gains %s" % sorted({p["gain"] for p in points}))
    if d["tuning"][0]["frame_uses"] != [1]:
        fail("grid: the change is in frame use %s" % d["tuning"][0]["frame_uses"])
    moved_uses = {points[i]["frame_use"] for f in d["records"]["fields"] for i, v in enumerate(f["by_point"]) if v}
    if moved_uses != {1}:
        fail("grid: records moved at frame uses %s" % moved_uses)

# The records part over a scene equals `velmozel run` of each tuning: what the pipe holds after every frame.
def bump(v):
    return [bump(e) for e in v] if isinstance(v, list) else (v + 1 if v < 100 else v - 1)


new = copy.deepcopy(base)
for k in section(new)["records"]:
    for p in k["params"]:
        p["data"] = bump(p["data"])
write("all.json", new)
subprocess.run([VELMOZEL, "tuning", "build", "all.json", "-o", "all.bin"], check=True)
rc, d = diff("example.bin", "all.bin", "--scene", SCENE)


def held(tuning):
    run = json.loads(tool("run", "--scene", SCENE, "--tuning", tuning, "--format", "json", "--full").stdout)
    state, frames = {}, []
    for step in run["steps"]:
        for slot, record in step["pipes"][0].items():
            if record is not None:
                state[slot] = record
        if step["kind"] == "frame":
            frames.append(copy.deepcopy(state))
    return frames


def values(v):
    return v if isinstance(v, list) else [v]


a, b = held("example.bin"), held("all.bin")
expected = {}
for i, (x, y) in enumerate(zip(a, b)):
    for slot in x:
        for field in x[slot]:
            if x[slot][field] != y[slot][field]:
                n = expected.setdefault(slot + "." + field, [0, 0])
                n[0] += 1
                flat = lambda v: [e for row in values(v) for e in values(row)]
                n[1] = max([n[1]] + [abs(q - p) for p, q in zip(flat(x[slot][field]), flat(y[slot][field]))])
if d is not None:
    got = {f["slot"] + "." + f["field"]: [f["points"], f["largest"]] for f in d["records"]["fields"]}
    if len(d["records"]["points"]) != len(a) or got != expected:
        fail("records part against velmozel run: %d points (run: %d); only in the diff %s; only in run %s" % (
            len(d["records"]["points"]), len(a), {k: v for k, v in got.items() if expected.get(k) != v},
            {k: v for k, v in expected.items() if got.get(k) != v}))
    if not got:
        fail("records part: nothing moved over the example scene")

sys.exit(1 if failures else 0)
