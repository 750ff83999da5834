# SPDX-License-Identifier: Apache-2.0
"""The example script runs and writes its picture."""

import os
import subprocess
import sys
import unittest

from support import SOURCE_DIR, scratch


class Example(unittest.TestCase):
    def test_the_plot_script_writes_its_png(self):
        out = os.path.join(scratch(), "tuning_plots.png")
        script = os.path.join(SOURCE_DIR, "examples", "python", "tuning_plots.py")
        subprocess.run([sys.executable, script, "-o", out], check=True, capture_output=True)
        with open(out, "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
        self.assertGreater(os.path.getsize(out), 20000)


if __name__ == "__main__":
    unittest.main()
