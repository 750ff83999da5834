# SPDX-License-Identifier: Apache-2.0
"""The module's Tuning against `velmozel tuning build/show/check/eval`."""

import dataclasses
import json
import os
import unittest

import numpy as np

import velmozel
from support import EXAMPLE_TUNING_JSON, SOURCE_DIR, example_blob_path, scratch, tool, tool_error

EVAL_TUNING_JSON = os.path.join(SOURCE_DIR, "tools", "velmozel", "tests", "data", "eval_tuning.json")


def sweep_rows(stdout, key="gain"):
    """The value rows of `tuning eval --sweep KEY=...`: {input value: [values]} (the rows after the header that
    names the key)."""
    lines = stdout.splitlines()
    start = next(i for i, line in enumerate(lines) if line.split()[:1] == [key]) + 1
    rows = {}
    for line in lines[start:]:
        parts = line.split()
        rows[float(parts[0])] = [int(v) for v in parts[1:]]
    return rows


class RoundTrip(unittest.TestCase):
    def test_build_and_show_are_byte_identical_to_the_tool(self):
        with open(example_blob_path(), "rb") as f:
            built_by_tool = f.read()
        from_path = velmozel.Tuning.from_json(EXAMPLE_TUNING_JSON)
        with open(EXAMPLE_TUNING_JSON) as f:
            from_dict = velmozel.Tuning.from_json(json.load(f))
        self.assertEqual(from_path.bytes, built_by_tool)
        self.assertEqual(from_dict.bytes, built_by_tool)

        saved = os.path.join(scratch(), "saved.bin")
        from_path.save(saved)
        with open(saved, "rb") as f:
            self.assertEqual(f.read(), built_by_tool)

        shown = tool("tuning", "show", example_blob_path())[1]
        self.assertEqual(velmozel.Tuning.load(example_blob_path()).to_json(), shown)
        self.assertEqual(velmozel.Tuning.load(built_by_tool).to_json(), shown)
        # The description shown builds the same bytes again.
        self.assertEqual(velmozel.Tuning.from_json(json.loads(shown)).bytes, built_by_tool)

    def test_save_leaves_nothing_behind_when_it_cannot_write(self):
        target = os.path.join(scratch(), "no-such-dir", "t.bin")
        with self.assertRaises(velmozel.Error):
            velmozel.Tuning.load(example_blob_path()).save(target)
        self.assertFalse(os.path.exists(os.path.dirname(target)))


class Eval(unittest.TestCase):
    def setUp(self):
        self.blob = os.path.join(scratch(), "eval.bin")
        tool("tuning", "build", EVAL_TUNING_JSON, "-o", self.blob)
        self.tuning = velmozel.Tuning.load(self.blob)

    def test_grid_equals_the_tools_sweep_point_for_point(self):
        gains = np.arange(0.5, 20.0, 0.75)
        ccts = np.array([2000.0, 2800.0, 4100.0, 5000.0, 6500.0, 9000.0])
        checked = 0
        for p in self.tuning.parameters():
            grid = self.tuning.eval(p.kernel, p.param, gain=gains[:, None], cct=ccts[None, :])
            self.assertEqual(grid.shape, (len(gains), len(ccts), p.elements))
            for j, cct in enumerate(ccts):
                # Parameters evaluated as stored (the tool exits 1 for one the engine does not use).
                out = tool("tuning", "eval", self.blob, "--kernel", p.kernel, "--param", p.param, "--stored",
                           "--cct", int(cct), "--sweep", "gain=0.5:19.75:0.75", check=False)[1]
                rows = sweep_rows(out)
                self.assertEqual(len(rows), len(gains))
                for i, g in enumerate(gains):
                    self.assertEqual(list(grid[i, j]), rows[g], (p.kernel, p.param, g, cct))
            checked += 1
        self.assertGreater(checked, 0)

    def test_inputs_broadcast_and_stay_absent_when_not_given(self):
        p = self.tuning.parameters()[0]
        scalar = self.tuning.eval(p.kernel, p.param)
        self.assertEqual(scalar.shape, (p.elements,))
        _, out, _ = tool("tuning", "eval", self.blob, "--kernel", p.kernel, "--param", p.param)
        self.assertEqual(list(scalar), [int(v) for v in out.splitlines()[-1].split()])
        times = np.array([[1000], [20000], [40000]])
        digital = np.array([1.0, 2.0])
        both = self.tuning.eval(p.kernel, p.param, exposure_time=times, digital_gain=digital, gain=2.0)
        self.assertEqual(both.shape, (3, 2, p.elements))
        for i, t in enumerate(times[:, 0]):
            for j, d in enumerate(digital):
                out = tool("tuning", "eval", self.blob, "--kernel", p.kernel, "--param", p.param, "--gain",
                           2, "--exposure-time", t, "--digital-gain", d)[1]
                self.assertEqual(list(both[i, j]), [int(v) for v in out.splitlines()[-1].split()])

    def test_as_type_and_frame_use_as_the_tool(self):
        p = self.tuning.parameters()[0]
        for as_type in ("u8", "s16"):
            values = self.tuning.eval(p.kernel, p.param, gain=3.0, as_type=as_type, frame_use="preview")
            out = tool("tuning", "eval", self.blob, "--kernel", p.kernel, "--param", p.param, "--gain", 3,
                       "--as", as_type)[1]
            self.assertEqual(list(values), [int(v) for v in out.splitlines()[-1].split()])


class CheckAndParameters(unittest.TestCase):
    def test_check_gives_the_tools_verdict_and_warnings(self):
        edge = os.path.join(SOURCE_DIR, "tools", "velmozel", "tests", "data", "edge_tuning.json")
        for description in (EXAMPLE_TUNING_JSON, edge):
            blob = os.path.join(scratch(), "check.bin")
            tool("tuning", "build", description, "-o", blob)
            result = velmozel.Tuning.load(blob).check()
            self.assertTrue(result.accepted)
            self.assertIsNone(result.fault)
            out = tool("tuning", "check", blob)[1]
            printed = [line.strip() for line in out.splitlines() if line.startswith("  warning: ")
                       or line.startswith("  note: ")]
            self.assertEqual(["%s: %s" % (f.severity, f.text) for f in result.findings], printed)

    def test_a_refused_container_gives_the_fault_and_its_location(self):
        with open(example_blob_path(), "rb") as f:
            data = f.read()[:60]  # the first record cut short
        path = os.path.join(scratch(), "refused.bin")
        with open(path, "wb") as f:
            f.write(data)
        with self.assertRaises(velmozel.Error) as raised:
            velmozel.Tuning.load(bytes(data))
        self.assertEqual(str(raised.exception), tool_error("run", "run", "--tuning", path).replace(path + ": ", ""))
        result = velmozel.Tuning.load(path, refuse=False).check()
        self.assertFalse(result.accepted)
        self.assertEqual(result.fault.scope, "container")
        self.assertEqual(result.fault.where.record, 0)
        self.assertIsInstance(result.fault.where, velmozel.Location)
        self.assertIn("record_size", result.fault.text)
        _, _, err = tool("tuning", "check", path, check=False)
        self.assertEqual(err.strip(), "%s: invalid tuning container: %s" % (path, result.fault.text))

    def test_parameters_list_gages_shapes_and_readers(self):
        tuning = velmozel.Tuning.from_json(EXAMPLE_TUNING_JSON)
        params = tuning.parameters()
        self.assertTrue(params)
        for p in params:
            self.assertEqual(int(np.prod(p.shape)) if p.shape else 1, p.elements)
            for g in p.gages:
                self.assertEqual(sorted(g.nodes), g.nodes)
            # (The tool exits 1 for a parameter the engine does not use: the video-HDR ones in libVelmoZel.)
            out = tool("tuning", "eval", example_blob_path(), "--kernel", p.kernel, "--param", p.param,
                       check=False)[1]
            self.assertIn("domain %d" % p.domain, out.splitlines()[0])
        self.assertTrue(any(p.reads for p in params))
        # The parameters are frozen dataclasses, as the checker's findings are.
        p = next(p for p in params if p.reads and p.gages)
        self.assertIsInstance(p, velmozel.Parameter)
        self.assertIsInstance(p.gages[0], velmozel.GageAxis)
        self.assertIsInstance(p.reads[0], velmozel.KernelRead)
        self.assertEqual(dataclasses.replace(p, param=p.param), p)
        with self.assertRaises(dataclasses.FrozenInstanceError):
            p.param = 0


class Errors(unittest.TestCase):
    def test_bad_input_raises_with_the_tools_message(self):
        bad = os.path.join(scratch(), "bad_tuning.json")
        with open(EXAMPLE_TUNING_JSON) as f:
            description = json.load(f)
        description["records"][0]["kind_of"] = 1
        with open(bad, "w") as f:
            json.dump(description, f)
        cases = [
            (lambda: velmozel.Tuning.from_json(bad), "tuning build", ("tuning", "build", bad, "-o", "/dev/null")),
            (lambda: velmozel.Tuning.from_json("/no/such.json"), "tuning build",
             ("tuning", "build", "/no/such.json", "-o", "/dev/null")),
            (lambda: velmozel.Tuning.load(example_blob_path()).eval("bnx", 1), "tuning eval",
             ("tuning", "eval", example_blob_path(), "--kernel", "bnx", "--param", 1)),
            (lambda: velmozel.Tuning.load(example_blob_path()).eval("bnr", 999), "tuning eval",
             ("tuning", "eval", example_blob_path(), "--kernel", "bnr", "--param", 999)),
        ]
        for call, command, args in cases:
            with self.assertRaises(velmozel.Error) as raised:
                call()
            self.assertEqual(str(raised.exception), tool_error(command, *args), args)
            self.assertIsInstance(raised.exception, ValueError)


if __name__ == "__main__":
    unittest.main()
