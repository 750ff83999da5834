# SPDX-License-Identifier: Apache-2.0
"""The engine, run in-process on frames in the scene format."""

from __future__ import annotations

import json
import os
from collections.abc import Sequence
from typing import TYPE_CHECKING, Any, NotRequired, Optional, TypedDict, Union

from ._error import Error
from ._native import native, plain
from ._record import Record
from .tuning import TuningSource, tuning_bytes

if TYPE_CHECKING:
    from ._velmozel_single import Engine as NativeEngine

Records = dict[str, Optional[Record]]
"""The records of one pipe: ``{slot: Record or None}``."""

Frame = dict[str, Any]
"""A frame in the scene format: one entry of a scene's ``frames``."""


class Step(TypedDict):
    """One step of a scene as ``run_scene`` returns it."""

    step: int
    kind: str
    scene_frame: int
    frame_id: int
    comment: NotRequired[str]
    pipes: list[Records]


def _frame_text(frame: Optional[Frame]) -> Optional[str]:
    """A frame dict as the JSON text the scene reader reads; None stays None."""
    if frame is None:
        return None
    if not isinstance(frame, dict):
        raise Error("frame: expected a dict in the scene format, not %s" % type(frame).__name__)
    return json.dumps(frame, default=plain)


class Engine:
    """One engine (``pipes=1``) or the two-pipe facade of libVelmoZelVek (``pipes=2``), run in this process.

    ``tuning`` is a ``velmozel.Tuning``, a path to a container file or its bytes (None: the built-in defaults).
    ``pipe_version`` is the pipe version the pipe object reports (0, 1 or 2; a list of two for two pipes; None
    for an engine without a pipe object), ``library`` is "single" (libVelmoZel) or "vek" (libVelmoZelVek), and
    ``cmc`` the characterisation record as a scene's ``engine`` part states it, e.g.
    ``{"color_order": 0, "saturation_levels": [1023, 1023, 1023, 1023]}``.

    The engine is created at its first ``run`` or ``reset``, with that frame's records, as a camera stack
    creates it at stream start. One engine serves one thread at a time; engines on different threads run in
    parallel (the GIL is released while the engine works).
    """

    def __init__(self, tuning: TuningSource = None, pipe_version: Union[int, Sequence[int], None] = 1,
                 library: str = "single", pipes: int = 1, cmc: Optional[dict[str, Any]] = None) -> None:
        """Creates the engine's setup; the engine itself is created at the first call."""
        setup = dict(cmc or {})
        setup["pipe_version"] = pipe_version
        self._library = library
        self._engine: NativeEngine = native(library).Engine(tuning_bytes(tuning), json.dumps(setup, default=plain), int(pipes))

    @property
    def library(self) -> str:
        """"single" or "vek"."""
        return self._library

    @property
    def pipes(self) -> int:
        """The number of pipes (1 or 2)."""
        return self._engine.pipes

    @property
    def frame_id(self) -> int:
        """The frame id of the last call."""
        return self._engine.frame_id

    def run(self, frame: Optional[Frame] = None,
            slots: Optional[Sequence[str]] = None) -> Union[Records, list[Records]]:
        """Runs one frame: ``frame`` is a dict in the scene format (one entry of a scene's ``frames``) and states
        only what changes from the frame before; None (or ``{}``) runs the same records again with the next
        frame id. NumPy arrays may stand for lists.

        Returns ``{slot: velmozel.Record or None}`` for every output slot ("lin" ... "rgbir", then "vhdr"), or
        for the ``slots`` named; with two pipes, a list of two such dicts. Raises ``velmozel.Error`` with the
        scene reader's message (``frame.exposure.analog_gian: unknown field ...``) for a frame it cannot read.
        """
        return self._engine.run(_frame_text(frame), slots)

    def reset(self, frame: Optional[Frame] = None,
              slots: Optional[Sequence[str]] = None) -> Union[Records, list[Records]]:
        """Resets the engine (rebuilding what a reset rebuilds) with the records after ``frame``, as a scene's
        ``{"reset": true}`` step does. Returns what ``run`` returns."""
        frame = dict(frame or {})
        frame.setdefault("reset", True)
        return self._engine.reset(_frame_text(frame), slots)

    def __repr__(self) -> str:
        """The library and pipes."""
        return "<velmozel.Engine %s, %d pipe%s>" % (self._library, self.pipes, "" if self.pipes == 1 else "s")


def run_scene(scene: Union[str, os.PathLike[str], dict[str, Any]], tuning: TuningSource = None,
              library: Optional[str] = None, pipes: Optional[int] = None, pipe_version: Optional[int] = None,
              frames: Optional[int] = None, slots: Optional[Sequence[str]] = None) -> list[Step]:
    """Runs a whole scene, as ``velmozel run --scene`` does: ``scene`` is a path to a scene file or the scene as
    a dict, ``tuning`` a ``velmozel.Tuning``, a container path or bytes (None: the built-in defaults).

    ``library`` defaults to "vek" for a two-pipe scene and "single" otherwise; ``pipes``, ``pipe_version`` and
    ``frames`` do what ``--pipes``, ``--pipe-version`` and ``--frames`` do. Returns every step, as the
    ``steps`` of ``velmozel run --format json``: dicts with ``step``, ``kind`` ("create", "frame" or
    "reset"), ``scene_frame``, ``frame_id``, ``comment`` (when the frame has one) and ``pipes`` (per pipe,
    ``{slot: velmozel.Record or None}`` of every slot or of the ``slots`` named).
    """
    if isinstance(scene, dict):
        text, path = json.dumps(scene, default=plain), ""
    else:
        text, path = "", os.fspath(scene)
    if library is None:
        stated: int = pipes if pipes is not None else native("single").scene_pipes(text, path)
        library = "vek" if stated == 2 else "single"
    steps: list[Step] = native(library).run_scene(text, path, tuning_bytes(tuning), pipes, pipe_version, frames,
                                                  slots)
    return steps
