# SPDX-License-Identifier: Apache-2.0
"""The Python module's costs, as ratios of the C++ benchmarks of the same `make bench` run.

- ``Tuning.eval`` of 100 000 points, per point, against ``Interpolate/TwoAxis`` (one interpolation of a 65-entry
  curve over 3 x 3 nodes): the same tuning and the same parameter. Goal: at most 2x.
- ``Engine.run`` at 1920x1080, against ``Run/1920x1080``: the frame of the C++ benchmark (the example scene's
  first frame with a tone-map curve, a focus rectangle and 1000 static defects added, grid_update 0), the same
  records every call, as the C++ benchmark runs them. Goal: at most 1.5x, plus the conversion of the
  records the caller asks for (shown for no record, one record and every record).

Times are CPU times (``time.process_time``); each figure is the fastest of several repetitions, as the C++
summary takes the fastest repetition.

    /usr/bin/python3 bench/python_bench.py build-bench/bench/VelmoZel_bench.json
"""

import json
import os
import sys
import time

import numpy as np

import velmozel

SOURCE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
REPETITIONS = 9


def fastest_cpp(results, name):
    """The fastest repetition's CPU time of a C++ benchmark, in seconds."""
    unit = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    times = [b["cpu_time"] * unit[b["time_unit"]] for b in results["benchmarks"]
             if b.get("run_name", b["name"]) == name and b.get("run_type", "iteration") == "iteration"]
    if not times:
        sys.exit("python_bench: no %s in the C++ results" % name)
    return min(times)


def fastest(call, count):
    """The fastest of REPETITIONS runs of `call` repeated `count` times: CPU seconds per call."""
    best = None
    for _ in range(REPETITIONS):
        start = time.process_time()
        for _ in range(count):
            call()
        t = (time.process_time() - start) / count
        best = t if best is None else min(best, t)
    return best


def interpolation_tuning():
    """The tuning of the C++ interpolation benchmarks, as a description."""
    def curve(param, domain, nodes):
        return {"id": param, "type": "u16", "domain": domain, "shape": [65],
                "data": [i * 1000 + n * 37 for n in range(nodes) for i in range(65)]}

    section = {
        "gages": [{"id": 1, "type": "total_gain", "node_type": "f32", "nodes": [1, 4, 16]},
                  {"id": 2, "type": "color_temperature", "node_type": "s32", "nodes": [2800, 5000, 6500]}],
        "domains": [{"id": 1, "gages": [1]}, {"id": 2, "gages": [1, 2]}],
        "records": [{"kernel": "lin", "params": [curve(0, 1, 3), curve(1, 2, 9)]}],
    }
    return {"records": [{"kind": "cpf", "use": [0, 0], "sections": [section]}]}


def bench_frame(scene):
    """The frame of the C++ Run benchmarks (bench/bench_scene.cpp) at the scene's 1920x1080."""
    frame = json.loads(json.dumps(scene["frames"][0]))
    frame["shading_params"]["grid_update"] = 0
    frame["tone_curves"] = dict(frame.get("tone_curves") or {},
                                tone_map_lut=[(i / 32.0) ** 0.8 for i in range(33)])
    frame["focus_rect"] = {"left": 1024, "top": 1024, "right": 3072, "bottom": 3072}
    res, crop = frame["resolution"], frame["frame_params"]
    x0, y0 = crop["crop_offset_x"] + res["input_left"], crop["crop_offset_y"] + res["input_top"]
    width, height = res["input_width"], res["input_height"]
    # The same pseudo-random defects as the C++ benchmark.
    state, taken = 12345, set()

    def next_value():
        nonlocal state
        state = (state * 1664525 + 1013904223) % 2**32
        return state >> 8

    while len(taken) < 1000:
        row = y0 + next_value() % height
        taken.add((row, x0 + 1 + next_value() % (width - 1)))
    rows = {}
    for row, _ in taken:
        rows[row] = rows.get(row, 0) + 1
    frame["static_defects"] = {"max_per_row": max(rows.values()), "changed": 0,
                               "positions": [list(p) for p in sorted(taken)]}
    return frame


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: python_bench.py VelmoZel_bench.json")
    with open(sys.argv[1]) as f:
        cpp = json.load(f)

    tuning = velmozel.Tuning.from_json(interpolation_tuning())
    rng = np.random.default_rng(1)
    points = 100_000
    gains = rng.uniform(1.0, 16.0, points)
    ccts = rng.uniform(2800.0, 6500.0, points)
    tuning.eval("lin", 1, gain=gains[:10], cct=ccts[:10])
    eval_point = fastest(lambda: tuning.eval("lin", 1, gain=gains, cct=ccts), 1) / points
    interpolate = fastest_cpp(cpp, "Interpolate/TwoAxis")

    with open(os.path.join(SOURCE_DIR, "examples", "scene.json")) as f:
        scene = json.load(f)
    example = velmozel.Tuning.from_json(os.path.join(SOURCE_DIR, "examples", "tuning.json"))
    setup = scene["engine"]
    engine = velmozel.Engine(tuning=example, pipe_version=setup["pipe_version"],
                             cmc={"color_order": setup["color_order"], "saturation_levels": setup["saturation_levels"]})
    engine.run(bench_frame(scene), slots=())
    run_none = fastest(lambda: engine.run(slots=()), 2000)
    run_one = fastest(lambda: engine.run(slots=("rgbpp",)), 2000)
    run_all = fastest(lambda: engine.run(), 500)
    run_cpp = fastest_cpp(cpp, "Run/1920x1080")

    print()
    print("Python module (%s), fastest of %d repetitions, CPU time:" % (velmozel.__name__, REPETITIONS))
    print("  Tuning.eval, 100 000 points:     %8.1f ns per point   (C++ Interpolate/TwoAxis %.1f ns)" %
          (eval_point * 1e9, interpolate * 1e9))
    print("  Engine.run, no record converted: %8.2f us   (C++ Run/1920x1080 %.2f us)" % (run_none * 1e6, run_cpp * 1e6))
    print("  Engine.run, rgbpp record:        %8.2f us" % (run_one * 1e6))
    print("  Engine.run, every record:        %8.2f us" % (run_all * 1e6))
    goals = [
        ("Tuning.eval per point at most 2x Interpolate/TwoAxis", eval_point / interpolate, 2.0),
        ("Engine.run at most 1.5x Run/1920x1080 (no record converted)", run_none / run_cpp, 1.5),
    ]
    for name, ratio, goal in goals:
        print("  goal: %-62s %5.2fx  %s" % (name, ratio, "met" if ratio <= goal else "MISSED"))
    print("  (conversion on top: rgbpp %.2f us, every record %.2f us)" % ((run_one - run_none) * 1e6,
                                                                         (run_all - run_none) * 1e6))


if __name__ == "__main__":
    main()
