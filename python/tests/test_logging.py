# SPDX-License-Identifier: Apache-2.0
"""The engine's log reaches Python's logging module, logger "velmozel"."""

import unittest

import velmozel


class LoggingTest(unittest.TestCase):
    def test_refused_tuning_is_logged_as_an_error_by_both_libraries(self):
        refused = velmozel.Tuning.load(bytes(100), refuse=False)
        for library in ("single", "vek"):
            with self.subTest(library=library):
                with self.assertLogs("velmozel", level="ERROR") as logs:
                    velmozel.Engine(tuning=refused, library=library).run()
                self.assertTrue(any(r.levelname == "ERROR" and r.getMessage().startswith("tuning: ")
                                    for r in logs.records), logs.output)

    def test_the_logger_level_decides_what_is_kept(self):
        refused = velmozel.Tuning.load(bytes(100), refuse=False)
        with self.assertLogs("velmozel", level="DEBUG") as logs:
            engine = velmozel.Engine(tuning=refused)
            engine.run()
            engine.reset()
        levels = {r.levelname for r in logs.records}
        self.assertIn("ERROR", levels)
        self.assertIn("DEBUG", levels)  # each reset


if __name__ == "__main__":
    unittest.main()
