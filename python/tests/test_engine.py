# SPDX-License-Identifier: Apache-2.0
"""The module's engine against `velmozel run --format json --full`, on both libraries in one process."""

import copy
import json
import os
import unittest
from collections.abc import Mapping

import numpy as np

import velmozel
from support import EXAMPLE_SCENE, example_blob_path, record_differences, run_tool_json, scratch, tool_error


def load_scene():
    with open(EXAMPLE_SCENE) as f:
        return json.load(f)


class RunScene(unittest.TestCase):
    def assert_same_steps(self, steps, printed):
        self.assertEqual(len(steps), len(printed))
        for mine, theirs in zip(steps, printed):
            for key in ("step", "kind", "scene_frame", "frame_id"):
                self.assertEqual(mine[key], theirs[key])
            self.assertEqual(mine.get("comment"), theirs.get("comment"))
            self.assertEqual(len(mine["pipes"]), len(theirs["pipes"]))
            for pipe, (records, printed_records) in enumerate(zip(mine["pipes"], theirs["pipes"])):
                self.assertEqual(list(records), list(printed_records))
                for slot, printed_record in printed_records.items():
                    self.assertEqual(record_differences(records[slot], printed_record), [],
                                     "step %d pipe %d slot %s" % (mine["step"], pipe, slot))

    def test_both_libraries_in_one_process_equal_their_tools_record_for_record(self):
        for library in ("single", "vek"):
            with self.subTest(library=library):
                printed = run_tool_json("--scene", EXAMPLE_SCENE, "--tuning", example_blob_path(), "--library",
                                        library)
                self.assertEqual(printed["library"], library)
                steps = velmozel.run_scene(EXAMPLE_SCENE, tuning=example_blob_path(), library=library)
                self.assert_same_steps(steps, printed["steps"])

    def test_two_pipes_and_a_scene_given_as_a_dict(self):
        scene = load_scene()
        scene["engine"]["pipes"] = 2
        scene["engine"]["pipe_version"] = [1, 2]
        scene["frames"] = scene["frames"][:4]
        path = os.path.join(scratch(), "two_pipes.json")
        with open(path, "w") as f:
            json.dump(scene, f)
        printed = run_tool_json("--scene", path, "--tuning", example_blob_path())
        self.assertEqual(printed["library"], "vek")
        tuning = velmozel.Tuning.load(example_blob_path())
        self.assert_same_steps(velmozel.run_scene(scene, tuning=tuning), printed["steps"])

    def test_records_keep_their_bytes_and_tables_their_natural_shape(self):
        steps = velmozel.run_scene(EXAMPLE_SCENE, tuning=example_blob_path(), frames=1)
        out = steps[-1]["pipes"][0]
        shd = out["shd"]
        height, width = shd["table_height"], shd["table_width"]
        self.assertEqual(shd["tables[0]"].shape, (height, width))
        self.assertEqual(shd["tables"].shape, (4, height, width))
        self.assertEqual(shd["tables"].dtype, np.uint16)
        for k in range(4):
            np.testing.assert_array_equal(shd["tables"][k], shd["tables[%d]" % k])
        # Row r of the table is entries r * width ... of the field, as the record stores it.
        raw = np.frombuffer(shd.raw, dtype=np.uint16, count=height * width, offset=52)
        np.testing.assert_array_equal(raw.reshape(height, width), shd["tables[0]"])
        self.assertEqual(out["rgbpp"]["ccm.matrix"].shape, (3, 3))
        self.assertEqual(out["lin"]["curve_lut"].shape, (4, 65))
        self.assertEqual(out["yuvp2"]["tcc.macc_table.entries"].shape, (16, 2, 2))
        with self.assertRaises(KeyError):
            shd["no_such_field"]

    def test_records_of_both_libraries_are_one_read_only_mapping(self):
        single = velmozel.Engine(pipe_version=1, library="single").run(slots=["rgbpp"])["rgbpp"]
        vek = velmozel.Engine(pipe_version=1, library="vek").run(slots=["rgbpp"])["rgbpp"]
        for record in (single, vek):
            self.assertIs(type(record), velmozel.Record)
            self.assertIsInstance(record, Mapping)
        # Mapping's own methods work from the record's names, in table order.
        self.assertEqual(list(single.keys()), list(single))
        self.assertEqual(len(single.values()), len(single))
        self.assertEqual(dict(single.items()).keys(), set(single))
        self.assertEqual(single.get("no_such_field", "absent"), "absent")
        self.assertNotIn(3, single)
        # The same configuration from both libraries: equal records, whose bytes say so.
        self.assertEqual(single, vek)
        self.assertEqual(hash(single), hash(vek))
        self.assertEqual(single.raw, vek.raw)
        with self.assertRaises(TypeError):
            single["ccm.matrix"] = 1


class EngineFrames(unittest.TestCase):
    def test_frame_by_frame_equals_the_scene(self):
        scene = load_scene()
        expected = velmozel.run_scene(scene, tuning=example_blob_path())
        engine = velmozel.Engine(tuning=example_blob_path(), pipe_version=scene["engine"]["pipe_version"],
                                 cmc={k: scene["engine"][k] for k in ("color_order", "saturation_levels")})
        got = []
        for frame in scene["frames"]:
            frame = copy.deepcopy(frame)
            if frame.pop("reset", False):
                got.append(engine.reset(frame))
                continue
            for _ in range(frame.pop("repeat", 1)):
                got.append(engine.run(frame))
                frame = {}
        calls = [s for s in expected if s["kind"] != "create"]
        self.assertEqual(len(got), len(calls))
        for mine, step in zip(got, calls):
            for slot, record in step["pipes"][0].items():
                self.assertEqual(None if mine[slot] is None else mine[slot].raw,
                                 None if record is None else record.raw, (step["step"], slot))

    def test_frames_may_hold_numpy_arrays_and_slots_may_be_chosen(self):
        scene = load_scene()
        first = copy.deepcopy(scene["frames"][0])
        engine = velmozel.Engine(pipe_version=1)
        plain = engine.run(first, slots=["shd", "rgbpp"])
        self.assertEqual(list(plain), ["shd", "rgbpp"])
        first["color_params"]["color_matrix"] = np.array(first["color_params"]["color_matrix"])
        again = velmozel.Engine(pipe_version=1).run(first, slots=["rgbpp"])
        self.assertEqual(again["rgbpp"].raw, plain["rgbpp"].raw)
        self.assertEqual(engine.frame_id, 0)
        engine.run()
        self.assertEqual(engine.frame_id, 1)


class Errors(unittest.TestCase):
    def test_bad_input_raises_with_the_tools_message(self):
        scene = load_scene()
        scene["frames"][2]["exposure"]["analog_gian"] = 2
        bad = os.path.join(scratch(), "bad_scene.json")
        with open(bad, "w") as f:
            json.dump(scene, f)
        cases = [
            (lambda: velmozel.run_scene(bad), ("run", "--scene", bad)),
            (lambda: velmozel.run_scene("/no/such/scene.json"), ("run", "--scene", "/no/such/scene.json")),
            (lambda: velmozel.run_scene(EXAMPLE_SCENE, tuning="/no/such.bin"),
             ("run", "--scene", EXAMPLE_SCENE, "--tuning", "/no/such.bin")),
        ]
        for call, args in cases:
            with self.assertRaises(velmozel.Error) as raised:
                call()
            self.assertEqual(str(raised.exception), tool_error("run", *args), args)
        # A frame given to the engine is read by the same reader; its errors name the frame's fields.
        with self.assertRaises(velmozel.Error) as raised:
            velmozel.Engine().run({"exposure": {"analog_gian": 2}})
        message = tool_error("run", "run", "--scene", bad)
        self.assertEqual(str(raised.exception), message.replace(bad + ": frames[2]", "frame"))
        for call in (lambda: velmozel.Engine(library="nope"), lambda: velmozel.Engine(pipes=2),
                     lambda: velmozel.Engine().run({"repeat": 2}), lambda: velmozel.Engine().run(slots=["nope"])):
            with self.assertRaises(velmozel.Error):
                call()


if __name__ == "__main__":
    unittest.main()
