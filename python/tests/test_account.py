# SPDX-License-Identifier: Apache-2.0
"""The engine's account in Python: typed data with the rows' field names, the same as `velmozel run --explain`
prints, and why a record is null or on its defaults."""

import json
import unittest

import velmozel
from support import EXAMPLE_SCENE, example_blob_path, tool


def load_scene():
    with open(EXAMPLE_SCENE) as f:
        return json.load(f)


# The scene of the README's run example: no sensor frame parameters.
README_SCENE = {
    "engine": {"pipe_version": 1, "color_order": 0, "saturation_levels": [1023, 1023, 1023, 1023]},
    "frames": [
        {"resolution": {"input_width": 1920, "input_height": 1080, "output_width": 1920, "output_height": 1080},
         "exposure": {"exposure_time": 10000, "analog_gain": 1.0}, "awb_results": {"color_temperature": 5000}},
        {"comment": "gain ramp", "exposure": {"analog_gain": 2.0}, "repeat": 3},
    ],
}
NO_FRAME_PARAMS = "null: it lacks the sensor frame parameters with their scaling (frame_params)"


class Explain(unittest.TestCase):
    def test_a_tuned_field_names_its_parameter_nodes_and_what_it_wrote(self):
        scene = load_scene()
        engine = velmozel.Engine(tuning=example_blob_path(), cmc=scene["engine"])
        engine.run(scene["frames"][0])
        records, account = engine.run(scene["frames"][1], explain=True)
        self.assertIsInstance(account, velmozel.Account)
        bnr = account.kernels["bnr"]
        self.assertTrue(bnr.published)
        read = next(r for r in bnr.reads if r.field == "blend_w0")
        self.assertEqual((read.reader, read.param, read.outcome, read.tuning_record), ("bnr", 9, "tuned", 0))
        self.assertAlmostEqual(sum(n.weight for n in read.nodes), 1.0)
        self.assertEqual(read.gages[0].name, "total_gain")
        self.assertEqual(read.written, [records["bnr"]["blend_w0"]])
        # The third weight, computed from the two tuned ones.
        (change,) = account.origin("bnr", "blend_w2")
        self.assertIsInstance(change, velmozel.Change)
        self.assertEqual([s.field for s in change.sources], ["blend_w0", "blend_w1"])
        self.assertEqual(change.after, [records["bnr"]["blend_w2"]])
        # A read that kept its default says why.
        default = next(r for r in bnr.reads if not r.tuned)
        self.assertEqual((default.outcome, default.why), ("missing", "the tuning does not have it"))

    def test_the_account_is_what_the_tool_prints(self):
        for library in ("single", "vek"):
            with self.subTest(library=library):
                steps = velmozel.run_scene(EXAMPLE_SCENE, tuning=example_blob_path(), library=library, explain=True)
                printed = json.loads(tool("run", "--scene", EXAMPLE_SCENE, "--tuning", example_blob_path(),
                                          "--library", library, "--explain", "--full")[1])["steps"]
                self.assertEqual(len(steps), len(printed))
                self.assertEqual(steps[0]["account"], [None])  # the creation precedes the account
                for mine, theirs in zip(steps[1:], printed[1:]):
                    self.assertEqual(mine["notes"], theirs["notes"])
                    self.assertEqual(mine["account"], [velmozel.Account.from_json(a) for a in theirs["account"]])

    def test_null_and_default_records_say_why(self):
        engine = velmozel.Engine(tuning=None, cmc=README_SCENE["engine"])
        records = engine.run(README_SCENE["frames"][0])
        self.assertIsNone(records["bnr"])
        self.assertEqual(engine.notes["bnr"], NO_FRAME_PARAMS)
        self.assertEqual(engine.notes["dm"], "on its defaults: the engine has no tuning")
        _, account = engine.run(explain=True)
        self.assertEqual(account.kernels["bnr"].withheld_by, ["frame_params"])
        self.assertEqual(account.kernels["dpc"].withheld_by, ["tuning"])
        steps = velmozel.run_scene(README_SCENE, tuning=example_blob_path())
        self.assertEqual(steps[1]["notes"][0]["bnr"], NO_FRAME_PARAMS)

    def test_two_pipes_give_one_account_each(self):
        scene = load_scene()
        engine = velmozel.Engine(tuning=example_blob_path(), pipe_version=[2, 2], library="vek", pipes=2,
                                 cmc=scene["engine"])
        engine.run(scene["frames"][0])
        records, accounts = engine.run(scene["frames"][1], explain=True)
        self.assertEqual(len(records), 2)
        self.assertEqual([a.kernels["vhdr"].published for a in accounts], [True, True])


if __name__ == "__main__":
    unittest.main()
