# SPDX-License-Identifier: Apache-2.0
"""Every front end names types from the engine's tables and finds a tuned parameter by the engine's lookup."""

import json
import os
import re
import unittest

import velmozel
from velmozel._native import native
from support import EXAMPLE_SCENE, scratch, tool

ELEMENT_TYPES = {row["code"]: row for row in native("single").element_types()}
GAGE_TYPES = {row["code"]: row for row in native("single").gage_types()}
# Every element type code the format defines and one beyond, which reads as u32 like code 0.
ELEMENT_CODES = range(max(ELEMENT_TYPES) + 2)
# Every gage type with a value and one beyond, which measures nothing.
GAGE_CODES = range(max(GAGE_TYPES) + 2)


def element_type(code):
    return ELEMENT_TYPES.get(code, ELEMENT_TYPES[0])


def section(gages, domains, records):
    return {"gages": gages, "domains": domains, "records": records}


def build(description, name):
    """The container `tuning build` makes of a description, as a path."""
    json_path = os.path.join(scratch(), name + ".json")
    with open(json_path, "w") as f:
        json.dump(description, f)
    blob = os.path.join(scratch(), name + ".bin")
    tool("tuning", "build", json_path, "-o", blob)
    return blob


def report_charts(blob, frames, name):
    """The data of the tuning charts of `velmozel report` on a scene of these frames."""
    scene = os.path.join(scratch(), name + "_scene.json")
    with open(scene, "w") as f:
        json.dump({"frames": frames}, f)
    page = os.path.join(scratch(), name + ".html")
    tool("report", "--scene", scene, "--tuning", blob, "-o", page)
    with open(page) as f:
        html = f.read()
    found = re.findall(r'<script type="application/json" class="chart-data">(.*?)</script>', html, re.S)
    return html, [c for c in map(json.loads, found) if "param" in c and "operating_points" in c]


class TypeNames(unittest.TestCase):
    """One bnr parameter of each element type code, each over a gage of its own type code."""

    @classmethod
    def setUpClass(cls):
        gages = [{"id": 10 + g, "type": g, "node_type": "f32", "nodes": [1, 2], "interpolation": "linear"}
                 for g in GAGE_CODES]
        domains = [{"id": 10 + g, "gages": [10 + g]} for g in GAGE_CODES]
        params = [{"id": t, "type": t, "domain": 10 + t % len(GAGE_CODES), "shape": [1], "data": [1, 2]}
                  for t in ELEMENT_CODES]
        cls.blob = build({"records": [{"kind": "cpf", "use": [0, 0], "sections": [
            section(gages, domains, [{"kernel": "bnr", "params": params}])]}]}, "types")

    def gage_name(self, code, gage_id):
        """A gage type's name; a type without one by its number (the report: by its gage's id)."""
        name = GAGE_TYPES.get(code, {}).get("name")
        return name, (name if name is not None else "gage %d" % gage_id)

    def test_show_python_and_report_name_every_code_as_the_tables_do(self):
        shown = json.loads(tool("tuning", "show", self.blob)[1])["records"][0]["sections"][0]
        for p in shown["records"][0]["params"]:
            name = ELEMENT_TYPES.get(p["id"], {}).get("name")
            self.assertEqual(p["type"], name if name is not None else p["id"], p)
        for g in shown["gages"]:
            name = GAGE_TYPES.get(g["id"] - 10, {}).get("name")
            self.assertEqual(g["type"], name if name is not None else g["id"] - 10, g)

        listed = velmozel.Tuning.load(self.blob).parameters()
        self.assertEqual(sorted(p.param for p in listed), list(ELEMENT_CODES))
        for p in listed:
            self.assertEqual(p.type, element_type(p.param)["label"], p)
            for g in p.gages:
                name, _ = self.gage_name(g.id - 10, g.id)
                self.assertEqual(g.type, name if name is not None else str(g.id - 10), g)

        html, charts = report_charts(self.blob, [{"exposure": {"analog_gain": 1.5}}], "types")
        self.assertEqual(sorted(c["param"] for c in charts), list(ELEMENT_CODES))
        for c in charts:
            label = element_type(c["param"])["label"]
            self.assertEqual(c["type"], label, c)
            # The caption is the parameter's label, as the module gives it, and its stored type.
            listed_label = next(p.label for p in listed if p.param == c["param"])
            self.assertIn("%s (%s)" % (listed_label, label), html)
            gage = c["axes"][0]
            _, report_name = self.gage_name(gage["gage"] - 10, gage["gage"])
            self.assertIn("Over %s;" % report_name, html)

    def test_tuning_reads_gives_each_reads_type_as_the_table_does(self):
        reads = json.loads(tool("tuning", "reads")[1])["reads"]
        self.assertTrue(reads)
        for r in reads:
            row = element_type(r["type"])
            self.assertEqual((r["type_label"], r["width"], r["signed"]), (row["label"], row["width"], row["signed"]),
                             r)


class RecordFallback(unittest.TestCase):
    """Tuning record 1 lacks anr parameter 0, which record 0 tunes: at tuning_index 1 the engine reads record
    0's, and so does every front end."""

    @classmethod
    def setUpClass(cls):
        gages = [{"id": 1, "type": "analog_gain", "node_type": "f32", "nodes": [1, 16], "interpolation": "linear"}]
        domains = [{"id": 1, "gages": [1]}]

        def record(params):
            return {"kind": "cpf", "use": [0, 0], "sections": [section(gages, domains, [
                {"kernel": "anr", "params": [{"id": i, "type": "s16", "domain": 1, "shape": [1], "data": d}
                                             for i, d in params]}])]}

        cls.blob = build({"records": [record([(0, [30, 60])]), record([(1, [7, 9])])]}, "fallback")
        cls.tuning = velmozel.Tuning.load(cls.blob)

    def test_eval_parameters_report_and_engine_agree(self):
        gain = 6.0
        with open(EXAMPLE_SCENE) as f:
            frame = json.load(f)["frames"][0]
        frame["tuning_index"] = 1
        frame["exposure"]["analog_gain"] = gain
        used = velmozel.Engine(tuning=self.tuning).run(frame)["anr"]
        self.assertEqual(int(used["tuned_0"]), 40)  # record 0's parameter at gain 6: 30 + (60 - 30) / 3

        self.assertEqual(list(self.tuning.eval("anr", 0, gain=gain, tuning_index=1)), [40])
        listed = [(p.kernel, p.param) for p in self.tuning.parameters(tuning_index=1)]
        self.assertEqual(listed, [("anr", 1), ("anr", 0)])

        _, charts = report_charts(self.blob, [frame], "fallback")
        chart = [c for c in charts if c["param"] == 0]
        self.assertEqual(len(chart), 1, charts)
        self.assertEqual(chart[0]["operating_points"][0]["value"], [40])


if __name__ == "__main__":
    unittest.main()
