# SPDX-License-Identifier: Apache-2.0
"""Two tunings compared through the engine that reads them, as ``velmozel tuning diff`` compares them."""

from __future__ import annotations

import json
import os
from collections.abc import Mapping
from dataclasses import dataclass, field
from typing import Any, Optional, Union

import numpy as np
import numpy.typing as npt

from ._native import native, plain
from .tuning import Tuning

DiffSource = Union[Tuning, str, os.PathLike[str], bytes, bytearray, memoryview, None]
"""A side of a diff: a ``Tuning``, a path to a container or a description, a container's bytes, or None (no
tuning: the engine's built-in defaults)."""

Grid = Union[str, Mapping[str, tuple[float, float, int]]]
"""Operating points: "gain=1:64:8,cct=2300:7500:6", or {"gain": (1, 64, 8), "cct": (2300, 7500, 6)}: COUNT
points evenly spaced from FROM to TO per key (gain, digital-gain, cct, exposure-time)."""


@dataclass(frozen=True)
class TuningChange:
    """One change of the tuning: ``what`` changed ("record", "section", "gage", "domain", "kernel" or
    "parameter"), how (``change``: "added", "removed" or "changed"), where (``record``, ``tuning_index``,
    ``frame_uses``, ``gage``, ``domain``, ``block``, ``kernel``, ``param``; -1 or None where one does not
    apply), the tool's line (``text``) and what changed besides values (``details``).

    For a parameter: the gages of its domain (``axes``), the values that changed as arrays of one entry per
    value (``index`` in its data, ``element`` of its node, ``nodes``: the gage values of its node, one
    column per axis, ``old`` and ``new``), the ``largest`` change, what the change ``reach``-es ("kernel",
    "no_kernel", "other_library", "unusable" or "recomputed", with ``reach_text``) and the record ``fields``
    its readers fill.
    """

    what: str
    change: str
    record: int
    tuning_index: int
    frame_uses: list[int]
    gage: int
    domain: int
    block: int
    kernel: Optional[str]
    param: int
    text: str
    details: list[str]
    axes: list[str]
    index: npt.NDArray[np.int64]
    element: npt.NDArray[np.int64]
    nodes: npt.NDArray[np.float64]
    old: npt.NDArray[np.float64]
    new: npt.NDArray[np.float64]
    largest: float
    reach: str
    reach_text: str
    fields: list[str]


@dataclass(frozen=True)
class FieldMove:
    """A record field that moved: its ``pipe``, ``slot`` and ``field`` ("" for the record itself, present in
    one run and not the other), the operating ``points`` at which it moved, the ``largest`` move, where
    (``at``, an operating point, and ``element``) and what it was there (``old`` -> ``new``), and per
    operating point the largest move of its elements (``by_point``, 0 where it did not move)."""

    pipe: int
    slot: str
    field: str
    points: int
    largest: float
    at: int
    element: int
    old: float
    new: float
    by_point: npt.NDArray[np.float64]


@dataclass(frozen=True)
class OperatingPoints:
    """The operating points both tunings ran, one entry per point in each array: the scene's frame entry or
    grid point (``step``), ``frame_id``, ``pipe_version``, ``frame_use``, ``tuning_index``, and the gage
    inputs (``gain``, ``digital_gain``, ``cct``, ``exposure_time``; NaN where the frame has no such
    record)."""

    step: npt.NDArray[np.int64]
    frame_id: npt.NDArray[np.int64]
    pipe_version: npt.NDArray[np.int64]
    frame_use: npt.NDArray[np.int64]
    tuning_index: npt.NDArray[np.int64]
    gain: npt.NDArray[np.float64]
    digital_gain: npt.NDArray[np.float64]
    cct: npt.NDArray[np.float64]
    exposure_time: npt.NDArray[np.float64]

    def __len__(self) -> int:
        """The number of operating points."""
        return len(self.step)


@dataclass(frozen=True)
class TuningDiff:
    """What ``velmozel tuning diff --format json`` prints: whether the two are the ``same`` tuning, the
    ``library`` they ran on, the names of the ``old`` and ``new`` tunings, the ``tuning`` changes in container
    order, the operating ``points`` (and their ``source`` in words) and the record ``fields`` that moved."""

    same: bool
    library: str
    old_name: str
    new_name: str
    tuning: list[TuningChange] = field(default_factory=list)
    source: str = ""
    points: Optional[OperatingPoints] = None
    fields: list[FieldMove] = field(default_factory=list)


def _number(v: Any) -> float:
    """A JSON number, or "nan", "inf" and "-inf" as the tool writes them."""
    return float(v)


def _change(c: dict[str, Any]) -> TuningChange:
    values = c["values"]
    axes = len(c["axes"])
    nodes = np.array([v["nodes"] for v in values], dtype=np.float64).reshape(len(values), -1 if values else axes)
    return TuningChange(
        what=c["what"], change=c["change"], record=c["record"], tuning_index=c["tuning_index"],
        frame_uses=list(c["frame_uses"]), gage=c["gage"], domain=c["domain"], block=c["block"],
        kernel=c["kernel"], param=c["param"], text=c["text"], details=list(c["details"]), axes=list(c["axes"]),
        index=np.array([v["index"] for v in values], dtype=np.int64),
        element=np.array([v["element"] for v in values], dtype=np.int64), nodes=nodes,
        old=np.array([_number(v["old"]) for v in values], dtype=np.float64),
        new=np.array([_number(v["new"]) for v in values], dtype=np.float64),
        largest=_number(c["largest"]), reach=c["reach"], reach_text=c["reach_text"], fields=list(c["fields"]))


def _points(points: list[dict[str, Any]]) -> OperatingPoints:
    def ints(key: str) -> npt.NDArray[np.int64]:
        return np.array([p[key] for p in points], dtype=np.int64)

    def floats(key: str) -> npt.NDArray[np.float64]:
        return np.array([np.nan if p[key] is None else p[key] for p in points], dtype=np.float64)

    return OperatingPoints(step=ints("step"), frame_id=ints("frame_id"), pipe_version=ints("pipe_version"),
                           frame_use=ints("frame_use"), tuning_index=ints("tuning_index"), gain=floats("gain"),
                           digital_gain=floats("digital_gain"), cct=floats("cct"),
                           exposure_time=floats("exposure_time"))


def _side(source: DiffSource) -> Union[str, bytes, None]:
    if source is None:
        return None
    if isinstance(source, Tuning):
        return source.bytes
    if isinstance(source, (bytes, bytearray, memoryview)):
        return bytes(source)
    return os.fspath(source)


def _grid(grid: Optional[Grid]) -> str:
    if grid is None:
        return ""
    if isinstance(grid, str):
        return grid
    return ",".join("%s=%r:%r:%d" % (key, float(a), float(b), int(n)) for key, (a, b, n) in grid.items())


def diff(old: DiffSource, new: DiffSource, scene: Union[str, os.PathLike[str], dict[str, Any], None] = None,
         grid: Optional[Grid] = None, library: str = "single") -> TuningDiff:
    """Compares two tunings through the engine, as ``velmozel tuning diff OLD NEW`` does: what changed in the
    tuning as the engine reads it, and which record fields that moves over the operating points (the frames
    of ``scene``, a path or the scene as a dict; or ``grid``, laid on the scene's first frame; neither: the
    default grid over the gages the two tunings use). Raises ``velmozel.Error`` with the tool's message when a
    tuning, the scene or the grid cannot be used."""
    if isinstance(scene, dict):
        text, path = json.dumps(scene, default=plain), ""
    else:
        text, path = "", ("" if scene is None else os.fspath(scene))
    made: str = native(library).diff(_side(old), _side(new), text, path, _grid(grid))
    d = json.loads(made)
    records = d["records"]
    return TuningDiff(
        same=d["same"], library=d["library"], old_name=d["old"], new_name=d["new"],
        tuning=[_change(c) for c in d["tuning"]], source=records["source"], points=_points(records["points"]),
        fields=[FieldMove(pipe=f["pipe"], slot=f["slot"], field=f["field"], points=f["points"],
                          largest=_number(f["largest"]), at=f["at"], element=f["element"], old=_number(f["old"]),
                          new=_number(f["new"]), by_point=np.array([_number(v) for v in f["by_point"]],
                                                                   dtype=np.float64))
                for f in records["fields"]])
