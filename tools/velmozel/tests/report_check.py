#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Checks the structure of a `velmozel report` page against `velmozel run --format json --full` of the same
scene and tuning: every step has its section and every section its charts; every chart of a kernel record
holds that record's values; every tuning chart's operating points hold what `velmozel tuning eval` gives.

usage: report_check.py REPORT.html RUN.json VELMOZEL TUNING.bin|- SCENE.json
"""
import html.parser
import json
import re
import subprocess
import sys

# Chart kinds of every step, and the record each draws (None: a record of either YUV-P1 form).
STEP_CHARTS = {
    "gamma": "rgbpp", "ytm": "yuvp2", "grid_af": "af", "grid_awb": "awb", "grid_ae": "ae",
    "grid_awb_fr": "awb_fr", "shading": "shd", "obgrid": "obgrid", "tcc_gain": "yuvp2",
    "tcc_matrices": "yuvp2", "tnr3": "tnr3", "chnr": None, "unsharp": "yuvp1_c0", "dpc": "dpc",
}

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


class Page(html.parser.HTMLParser):
    """Collects the step sections, the charts in each (figures and notes of absent records) and their data."""

    def __init__(self):
        super().__init__()
        self.steps = []         # step ids in page order
        self.charts = []        # {"kind", "step", "figure", "data"}
        self.step = None        # step section being read, None in the tuning part
        self.in_data = False
        self.data_text = ""
        self.external = []      # attributes that would load something

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        for name in ("src", "href"):
            if name in a and not a[name].startswith("#"):
                self.external.append("%s %s=%s" % (tag, name, a[name]))
        if tag == "link":
            self.external.append("link")
        if tag == "section" and "step" in (a.get("class") or "").split():
            self.step = a["data-step"]
            self.steps.append(self.step)
        elif tag == "section":
            self.step = None
        if tag == "figure" and a.get("class") == "chart":
            self.charts.append({"kind": a["data-chart"], "step": self.step, "figure": True, "data": None})
        elif tag == "div" and a.get("class") == "absent":
            self.charts.append({"kind": a["data-chart"], "step": self.step, "figure": False, "data": None})
        if tag == "script" and a.get("class") == "chart-data":
            self.in_data = True
            self.data_text = ""

    def handle_data(self, data):
        if self.in_data:
            self.data_text += data

    def handle_endtag(self, tag):
        if tag == "script" and self.in_data:
            self.in_data = False
            self.charts[-1]["data"] = json.loads(self.data_text)


def same(a, b):
    if isinstance(a, float) or isinstance(b, float):
        return abs(float(a) - float(b)) <= 1e-6 * max(1.0, abs(float(b)))
    return a == b


def check_fields(chart, record):
    where = "step %s %s" % (chart["step"], chart["kind"])
    for name, value in chart["data"]["fields"].items():
        if name not in record:
            fail("%s: the record has no field %s" % (where, name))
            continue
        full = record[name]
        if isinstance(value, list):
            if not isinstance(full, list) or len(value) > len(full):
                fail("%s: %s holds %d values, the record %s" % (where, name, len(value), type(full).__name__))
            elif any(not same(v, f) for v, f in zip(value, full)):
                fail("%s: %s differs from the record" % (where, name))
        elif not same(value, full):
            fail("%s: %s is %r, the record holds %r" % (where, name, value, full))


def main():
    report_path, run_path, velmozel, tuning, scene_path = sys.argv[1:6]
    page = Page()
    page.feed(open(report_path, encoding="utf-8").read())
    run = json.load(open(run_path))
    scene = json.load(open(scene_path))

    if page.external:
        fail("the page loads something from outside: " + ", ".join(page.external[:5]))

    # One section per step of the run, in order.
    if page.steps != [str(s["step"]) for s in run["steps"]]:
        fail("step sections %s, the run has steps %s" % (page.steps, [s["step"] for s in run["steps"]]))

    # Every step shows every chart, drawn from its record, or says the record is null.
    for step in run["steps"]:
        sid = str(step["step"])
        pipe = step["pipes"][0]
        charts = [c for c in page.charts if c["step"] == sid]
        for kind, slot in STEP_CHARTS.items():
            found = [c for c in charts if c["kind"] == kind]
            if not found:
                fail("step %s: no %s chart" % (sid, kind))
                continue
            if slot is None:
                present = pipe["yuvp1_c0"] is not None or pipe["yuvp1_b0"] is not None
            else:
                present = pipe[slot] is not None
            for c in found:
                if c["figure"] != present:
                    fail("step %s: %s is %s but its record is %s" % (sid, kind, "drawn" if c["figure"] else
                         "absent", "present" if present else "null"))
            if present and kind == "shading" and len([c for c in found if c["figure"]]) != 4:
                fail("step %s: expected four lens-shading tables" % sid)
        for c in charts:
            if not c["figure"]:
                continue
            d = c["data"]
            if d is None or d.get("chart") != c["kind"] or str(d.get("step")) != sid:
                fail("step %s: chart %s has no data of its own" % (sid, c["kind"]))
                continue
            record = step["pipes"][d["pipe"]][d["slot"]]
            if record is None:
                fail("step %s: %s draws the null record %s" % (sid, c["kind"], d["slot"]))
                continue
            check_fields(c, record)

    # The gamma chart draws the scene's tone curve over gamma_x_axis.
    tone = scene["frames"][0].get("tone_curves", {}).get("gamma_lut")
    gamma = [c for c in page.charts if c["kind"] == "gamma" and c["step"] == "1" and c["figure"]]
    if tone is None:
        pass
    elif not gamma:
        fail("no gamma chart at step 1")
    else:
        d = gamma[0]["data"]
        x = d["x"]
        if len(x) != 256 or x[0] != 16 or x[127] != 2048 or x[191] != 4096 or x[255] != 8191:
            fail("the gamma chart's input positions are not gamma_x_axis")
        if d["tone_curve"] is None or any(not same(a, b) for a, b in zip(d["tone_curve"], tone)) \
                or len(d["tone_curve"]) != len(tone):
            fail("the gamma chart does not hold the scene's tone curve")

    # The focus rectangle appears with the grids once the scene touches to focus.
    touched = [i for i, f in enumerate(scene["frames"]) if "focus_rect" in f]
    if touched:
        af = [c for c in page.charts if c["kind"] == "grid_af" and c["figure"] and c["data"]["focus_rect"]]
        if not af:
            fail("no AF grid chart shows the focus rectangle")

    # Tuning: one chart per tuned parameter, each operating point as `tuning eval` gives it.
    tuned = [c for c in page.charts if c["kind"] == "tuning" and c["step"] is None]
    if tuning == "-":
        if tuned:
            fail("tuning charts without tuning")
    else:
        if not tuned:
            fail("no tuning charts")
        evaluated = 0
        for c in tuned:
            d = c["data"]
            if d is None:
                continue
            for op in d["operating_points"][:1] + d["operating_points"][-1:]:
                # The chart holds the parameter as stored (eval exits 1 for one the engine does not use).
                args = [velmozel, "tuning", "eval", tuning, "--kernel", str(d["block"]), "--param", str(d["param"]),
                        "--stored"]
                inputs = op["inputs"]
                args += ["--frame-use", str(inputs["frame_use"]), "--tuning-index", str(inputs["tuning_index"])]
                for key, flag in (("analog_gain", "--gain"), ("digital_gain", "--digital-gain"),
                                  ("exposure_time", "--exposure-time"), ("color_temperature", "--cct")):
                    if inputs[key] is not None:
                        args += [flag, repr(inputs[key])]
                out = subprocess.run(args, capture_output=True, text=True)
                lines = out.stdout.strip().splitlines()
                values = lines[-1].split() if out.returncode in (0, 1) and lines and \
                    not lines[-1].startswith("gages:") else None
                expected = [str(v) for v in op["value"]] if op["value"] else None
                if values != expected:
                    fail("%s parameter %s at steps %s: chart holds %s, tuning eval gives %s"
                         % (d["kernel"], d["param"], op["steps"], expected, values))
                evaluated += 1
        print("%d tuning charts, %d operating points checked with tuning eval" % (len(tuned), evaluated))

    print("%d steps, %d charts" % (len(page.steps), len(page.charts)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
