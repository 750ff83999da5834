# SPDX-License-Identifier: Apache-2.0
"""Engines on several threads give what they give one after the other."""

import json
import threading
import unittest

import velmozel
from support import EXAMPLE_SCENE, example_blob_path


def play(engine, frames, rounds):
    """Every frame of the scene, `rounds` times over: the raw bytes of every record of every call."""
    out = []
    for _ in range(rounds):
        for frame in frames:
            frame = dict(frame)
            call = engine.reset if frame.pop("reset", False) else engine.run
            frame.pop("repeat", None)
            out.append({slot: None if r is None else r.raw for slot, r in call(frame).items()})
    return out


class Threads(unittest.TestCase):
    def test_two_engines_on_two_threads_equal_one_after_the_other(self):
        with open(EXAMPLE_SCENE) as f:
            frames = json.load(f)["frames"]
        tuning = velmozel.Tuning.load(example_blob_path())
        setups = [dict(tuning=tuning, library="single"), dict(tuning=None, library="vek")]
        sequential = [play(velmozel.Engine(**s), frames, 20) for s in setups]
        parallel = [None, None]

        def worker(k):
            parallel[k] = play(velmozel.Engine(**setups[k]), frames, 20)

        threads = [threading.Thread(target=worker, args=(k,)) for k in range(2)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual(parallel, sequential)
        self.assertNotEqual(sequential[0], sequential[1])


if __name__ == "__main__":
    unittest.main()
