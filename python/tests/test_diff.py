# SPDX-License-Identifier: Apache-2.0
"""velmozel.diff against `velmozel tuning diff --format json`."""

import json
import os
import unittest

import numpy as np

import velmozel
from support import EXAMPLE_SCENE, EXAMPLE_TUNING_JSON, example_blob_path, scratch, tool


def changed_description():
    """The example tuning with one node of bnr parameter 4 and one of csc parameter 0 changed."""
    with open(EXAMPLE_TUNING_JSON) as f:
        doc = json.load(f)
    cpf = next(r for r in doc["records"] if r["kind"] == "cpf")
    for record in cpf["sections"][0]["records"]:
        if record["kernel"] in ("bnr", "csc"):
            data = record["params"][0]["data"]
            while isinstance(data[0], list):
                data = data[0]
            data[0] += 2
    path = os.path.join(scratch(), "changed.json")
    with open(path, "w") as f:
        json.dump(doc, f)
    return path


class Diff(unittest.TestCase):
    def test_the_same_result_as_the_tool(self):
        new = changed_description()
        for options in ([], ["--scene", EXAMPLE_SCENE], ["--grid", "gain=1:16:3,cct=2800:6500:2"]):
            with self.subTest(options=options):
                status, out, _ = tool("tuning", "diff", example_blob_path(), new, "--format", "json", *options,
                                      check=False)
                self.assertEqual(status, 1)
                printed = json.loads(out)
                scene = EXAMPLE_SCENE if "--scene" in options else None
                grid = options[1] if "--grid" in options else None
                d = velmozel.diff(velmozel.Tuning.load(example_blob_path()), new, scene=scene, grid=grid)
                self.assertFalse(d.same)
                self.assertEqual([c.text for c in d.tuning], [c["text"] for c in printed["tuning"]])
                for c, p in zip(d.tuning, printed["tuning"]):
                    self.assertEqual((c.what, c.change, c.kernel, c.param, c.reach, c.fields),
                                     (p["what"], p["change"], p["kernel"], p["param"], p["reach"], p["fields"]))
                    np.testing.assert_array_equal(c.index, [v["index"] for v in p["values"]])
                    np.testing.assert_array_equal(c.nodes, [v["nodes"] for v in p["values"]])
                    np.testing.assert_array_equal(c.new - c.old, [v["new"] - v["old"] for v in p["values"]])
                self.assertEqual(d.source, printed["records"]["source"])
                self.assertEqual(len(d.points), len(printed["records"]["points"]))
                np.testing.assert_array_equal(d.points.gain, [p["gain"] for p in printed["records"]["points"]])
                self.assertEqual([(f.slot, f.field, f.points, f.largest, f.at) for f in d.fields],
                                 [(f["slot"], f["field"], f["points"], f["largest"], f["at"])
                                  for f in printed["records"]["fields"]])
                for f, p in zip(d.fields, printed["records"]["fields"]):
                    np.testing.assert_array_equal(f.by_point, p["by_point"])

    def test_a_grid_as_a_mapping_and_no_tuning(self):
        d = velmozel.diff(None, EXAMPLE_TUNING_JSON, grid={"gain": (1, 4, 2)})
        self.assertFalse(d.same)
        self.assertEqual([c.what for c in d.tuning], ["record", "record"])
        self.assertEqual(sorted(set(d.points.gain)), [1.0, 4.0])
        same = velmozel.diff(EXAMPLE_TUNING_JSON, example_blob_path())
        self.assertTrue(same.same)
        self.assertEqual((same.tuning, same.fields), ([], []))

    def test_unusable_input_raises_the_tools_message(self):
        with self.assertRaisesRegex(velmozel.Error, "--grid"):
            velmozel.diff(EXAMPLE_TUNING_JSON, EXAMPLE_TUNING_JSON, grid="gain=1:4")
        with self.assertRaisesRegex(velmozel.Error, "cannot open"):
            velmozel.diff(EXAMPLE_TUNING_JSON, os.path.join(scratch(), "missing.bin"))


if __name__ == "__main__":
    unittest.main()
