# SPDX-License-Identifier: Apache-2.0
"""The README's Python example, taken from README.md as it stands there and run as a user runs it."""

import json
import os
import shutil
import unittest

import numpy as np

import velmozel
from support import SOURCE_DIR, scratch, tool

START = "import numpy as np\nimport velmozel\n"


def readme_example():
    """The README's Python code block that starts with START."""
    with open(os.path.join(SOURCE_DIR, "README.md")) as f:
        text = f.read()
    begin = text.index("```python\n" + START) + len("```python\n")
    return text[begin:text.index("\n```", begin) + 1]


class ReadmeExample(unittest.TestCase):
    def test_runs_as_written(self):
        # The user's files: the examples of the source tree, and an edited copy of the example tuning.
        work = os.path.join(scratch(), "readme")
        os.makedirs(work)
        shutil.copytree(os.path.join(SOURCE_DIR, "examples"), os.path.join(work, "examples"))
        with open(os.path.join(work, "examples", "tuning.json")) as f:
            edited = json.load(f)
        bnr = next(r for r in edited["records"][-1]["sections"][0]["records"] if r["kernel"] == "bnr")
        bnr["params"][0]["data"] = [[value - 1 for value in row] for row in bnr["params"][0]["data"]]
        with open(os.path.join(work, "tuning-new.json"), "w") as f:
            json.dump(edited, f)

        code = readme_example()
        names = {"__name__": "__readme__"}
        cwd = os.getcwd()
        os.chdir(work)
        try:
            exec(compile(code, "README.md", "exec"), names)
        finally:
            os.chdir(cwd)

        self.assertEqual(names["surface"].shape, (100, 50, 1))
        self.assertEqual(names["out"]["rgbpp"]["ccm.matrix"].shape, (3, 3))
        self.assertIsInstance(names["account"], velmozel.Account)
        self.assertIn("frame_params", names["engine"].notes["bnr"])
        self.assertEqual(len(names["steps"]), len(velmozel.run_scene(os.path.join(work, "examples", "scene.json"),
                                                                     tuning=names["tuning"])))
        self.assertTrue(os.path.exists(os.path.join(work, "tuning.bin")))
        self.assertFalse(names["d"].same)
        self.assertTrue(names["d"].fields, "the edited BNR parameter moves a field")
        # The saved container is what the tool builds of the description.
        built = os.path.join(work, "built.bin")
        tool("tuning", "build", os.path.join(work, "examples", "tuning.json"), "-o", built)
        with open(built, "rb") as a, open(os.path.join(work, "tuning.bin"), "rb") as b:
            self.assertEqual(a.read(), b.read())
        self.assertTrue(np.isfinite(names["surface"]).all())


if __name__ == "__main__":
    unittest.main()
