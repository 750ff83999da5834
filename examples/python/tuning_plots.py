# SPDX-License-Identifier: Apache-2.0
"""Plots of the example tuning as the engine uses it.

Left: the denoise level the XNR3 kernel takes from the tuning, over analog gain x colour temperature, with the
operating points of the example scene on it. Right: the gamma curve the engine hands the pipe at each step of
the scene. Both come from the engine itself: `Tuning.eval` evaluates the parameter as the kernel does, and
`run_scene` runs the scene.

    PYTHONPATH=build/python /usr/bin/python3 examples/python/tuning_plots.py [-o tuning_plots.png]
"""

import argparse
import json
import os
from typing import Any

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
import numpy.typing as npt  # noqa: E402

import velmozel  # noqa: E402

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
KERNEL, PARAM, NAME = "xnr3", 10, "xnr3 denoise_level"


def operating_points(scene: dict[str, Any]) -> npt.NDArray[np.float64]:
    """(analog gain, digital gain, colour temperature) of every frame the scene runs, in order."""
    gain, digital, cct = 1.0, 1.0, 6500
    points: list[tuple[float, float, float]] = []
    for frame in scene["frames"]:
        exposure = frame.get("exposure") or {}
        gain = exposure.get("analog_gain", gain)
        digital = exposure.get("digital_gain", digital)
        cct = (frame.get("awb_results") or {}).get("color_temperature", cct)
        if not frame.get("reset"):
            points.extend([(gain, digital, cct)] * frame.get("repeat", 1))
    return np.array(points, dtype=float)


def main() -> None:
    parser = argparse.ArgumentParser(description=(__doc__ or "").splitlines()[0])
    parser.add_argument("-o", "--output", default="tuning_plots.png", help="the PNG to write")
    args = parser.parse_args()

    tuning = velmozel.Tuning.from_json(os.path.join(EXAMPLES, "tuning.json"))
    with open(os.path.join(EXAMPLES, "scene.json")) as f:
        scene = json.load(f)

    gains = np.linspace(1.0, 16.0, 61)
    ccts = np.linspace(2500.0, 7000.0, 46)
    surface = tuning.eval(KERNEL, PARAM, gain=gains[:, None], cct=ccts[None, :])[..., 0]
    points = operating_points(scene)
    at_points = tuning.eval(KERNEL, PARAM, gain=points[:, 0], digital_gain=points[:, 1], cct=points[:, 2])[:, 0]

    figure = plt.figure(figsize=(13, 5.5))
    ax = figure.add_subplot(1, 2, 1, projection="3d")
    g, c = np.meshgrid(gains, ccts, indexing="ij")
    ax.plot_surface(g, c, surface, cmap="viridis", alpha=0.75, linewidth=0)
    ax.scatter(points[:, 0] * points[:, 1], points[:, 2], at_points, color="red", s=30, depthshade=False,
               label="example scene frames")
    ax.set_xlabel("total gain")
    ax.set_ylabel("colour temperature (K)")
    ax.set_zlabel(NAME)
    ax.set_title("%s as the kernel evaluates it" % NAME)
    ax.legend(loc="upper left")

    ax = figure.add_subplot(1, 2, 2)
    for step in velmozel.run_scene(scene, tuning=tuning, slots=["rgbpp"]):
        rgbpp = step["pipes"][0]["rgbpp"]
        if rgbpp is not None:
            ax.plot(rgbpp["gamma.lut"], label="step %d (%s)" % (step["step"], step["kind"]), linewidth=1)
    ax.set_xlabel("gamma input position")
    ax.set_ylabel("output (0..8191)")
    ax.set_title("rgbpp gamma.lut at each step of the example scene")
    ax.legend(fontsize=7, ncol=2)
    figure.tight_layout()
    figure.savefig(args.output, dpi=90)
    print("wrote %s" % args.output)


if __name__ == "__main__":
    main()
