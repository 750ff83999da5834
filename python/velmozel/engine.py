# SPDX-License-Identifier: Apache-2.0
"""The engine, run in-process on frames in the scene format."""

from __future__ import annotations

import json
import os
from collections.abc import Sequence
from typing import TYPE_CHECKING, Any, Literal, NamedTuple, NotRequired, Optional, TypedDict, Union, overload

from ._error import Error
from ._native import native, plain
from ._record import Record
from .account import Account
from .tuning import TuningSource, tuning_bytes

if TYPE_CHECKING:
    from ._velmozel_single import Engine as NativeEngine

Records = dict[str, Optional[Record]]
"""The records of one pipe: ``{slot: Record or None}``."""

Frame = dict[str, Any]
"""A frame in the scene format: one entry of a scene's ``frames``."""


class Step(TypedDict):
    """One step of a scene as ``run_scene`` returns it: per pipe its records, why each null or default record is
    so (``notes``: ``{slot: text}``), and with ``explain`` the engine's ``account`` of the call (None for the
    creation, which precedes the account)."""

    step: int
    kind: str
    scene_frame: int
    frame_id: int
    comment: NotRequired[str]
    pipes: list[Records]
    notes: list[dict[str, str]]
    account: NotRequired[list[Optional[Account]]]


class Explained(NamedTuple):
    """What ``Engine.run(..., explain=True)`` returns: the ``records`` as ``run`` returns them, and the
    engine's ``account`` of the call (one per pipe in a list for two pipes)."""

    records: Union[Records, list[Records]]
    account: Union[Account, list[Account]]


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

    @property
    def notes(self) -> Union[dict[str, str], list[dict[str, str]]]:
        """Why each record of the last call is null or on its defaults, ``{slot: text}`` (the engine's account
        says; a list of two for two pipes; empty before the first call after the creation)."""
        notes: list[dict[str, str]] = self._engine.notes
        return notes[0] if self.pipes == 1 and notes else notes if notes else {}

    @overload
    def run(self, frame: Optional[Frame] = None, slots: Optional[Sequence[str]] = None,
            explain: Literal[False] = False) -> Union[Records, list[Records]]: ...

    @overload
    def run(self, frame: Optional[Frame] = None, slots: Optional[Sequence[str]] = None, *,
            explain: Literal[True]) -> Explained: ...

    def run(self, frame: Optional[Frame] = None, slots: Optional[Sequence[str]] = None,
            explain: bool = False) -> Union[Records, list[Records], Explained]:
        """Runs one frame: ``frame`` is a dict in the scene format (one entry of a scene's ``frames``) and states
        only what changes from the frame before; None (or ``{}``) runs the same records again with the next
        frame id. NumPy arrays may stand for lists.

        Returns ``{slot: velmozel.Record or None}`` for every output slot ("lin" ... "rgbir", then "vhdr"), or
        for the ``slots`` named; with two pipes, a list of two such dicts. With ``explain=True``, an
        ``Explained`` of those records and the engine's ``velmozel.Account`` of the call: where every tuned
        field came from, why a field kept its default, why a record is null. Raises ``velmozel.Error`` with the
        scene reader's message (``frame.exposure.analog_gian: unknown field ...``) for a frame it cannot read.
        """
        records, accounts = self._engine.run(_frame_text(frame), slots, explain)
        return self._explained(records, accounts) if explain else records

    @overload
    def reset(self, frame: Optional[Frame] = None, slots: Optional[Sequence[str]] = None,
              explain: Literal[False] = False) -> Union[Records, list[Records]]: ...

    @overload
    def reset(self, frame: Optional[Frame] = None, slots: Optional[Sequence[str]] = None, *,
              explain: Literal[True]) -> Explained: ...

    def reset(self, frame: Optional[Frame] = None, slots: Optional[Sequence[str]] = None,
              explain: bool = False) -> Union[Records, list[Records], Explained]:
        """Resets the engine (rebuilding what a reset rebuilds) with the records after ``frame``, as a scene's
        ``{"reset": true}`` step does. Returns what ``run`` returns."""
        frame = dict(frame or {})
        frame.setdefault("reset", True)
        records, accounts = self._engine.reset(_frame_text(frame), slots, explain)
        return self._explained(records, accounts) if explain else records

    def _explained(self, records: Union[Records, list[Records]], accounts: Optional[list[str]]) -> Explained:
        """The records with the accounts of the extension module's JSON texts."""
        parsed: list[Account] = []
        for text in accounts or []:
            account = Account.from_text(text)
            if account is None:
                raise Error("the engine kept no account of the call")
            parsed.append(account)
        return Explained(records, parsed[0] if self.pipes == 1 else parsed)

    def __repr__(self) -> str:
        """The library and pipes."""
        return "<velmozel.Engine %s, %d pipe%s>" % (self._library, self.pipes, "" if self.pipes == 1 else "s")


def run_scene(scene: Union[str, os.PathLike[str], dict[str, Any]], tuning: TuningSource = None,
              library: Optional[str] = None, pipes: Optional[int] = None, pipe_version: Optional[int] = None,
              frames: Optional[int] = None, slots: Optional[Sequence[str]] = None,
              explain: bool = False) -> list[Step]:
    """Runs a whole scene, as ``velmozel run --scene`` does: ``scene`` is a path to a scene file or the scene as
    a dict, ``tuning`` a ``velmozel.Tuning``, a container path or bytes (None: the built-in defaults).

    ``library`` defaults to "vek" for a two-pipe scene and "single" otherwise; ``pipes``, ``pipe_version`` and
    ``frames`` do what ``--pipes``, ``--pipe-version`` and ``--frames`` do. Returns every step, as the
    ``steps`` of ``velmozel run --format json``: dicts with ``step``, ``kind`` ("create", "frame" or
    "reset"), ``scene_frame``, ``frame_id``, ``comment`` (when the frame has one), ``pipes`` (per pipe,
    ``{slot: velmozel.Record or None}`` of every slot or of the ``slots`` named) and ``notes`` (per pipe, why
    each null or default record is so); with ``explain``, ``account`` (per pipe, the engine's
    ``velmozel.Account`` of the call, as ``velmozel run --explain`` gives it).
    """
    if isinstance(scene, dict):
        text, path = json.dumps(scene, default=plain), ""
    else:
        text, path = "", os.fspath(scene)
    if library is None:
        stated: int = pipes if pipes is not None else native("single").scene_pipes(text, path)
        library = "vek" if stated == 2 else "single"
    steps: list[Step] = native(library).run_scene(text, path, tuning_bytes(tuning), pipes, pipe_version, frames,
                                                  slots, explain)
    if explain:
        for step in steps:
            texts: list[str] = step["account"]  # type: ignore[assignment]  # JSON text until read here
            step["account"] = [Account.from_text(t) for t in texts]
    return steps
