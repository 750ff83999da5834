# SPDX-License-Identifier: Apache-2.0
"""The engine's account of a call: where every tuned field of every record came from.

``Engine.run(..., explain=True)`` and ``run_scene(..., explain=True)`` return it, as ``velmozel run --explain``
prints it. All classes are frozen dataclasses built from the JSON the engine's account is written as; fields
are named by their path in the published record, as the records name them ("blend_w0", "chnr.tuned_0").
"""

from __future__ import annotations

import json
import dataclasses
from dataclasses import dataclass
from typing import Any, Optional, Union


@dataclass(frozen=True)
class GageValue:
    """One gage axis of a read's domain: the gage's ``gage`` id, its ``type`` code and ``name`` (None for a
    constant), the frame's ``value``; for a tuned read also the nodes around the value (``lower``, ``upper``:
    indices along the axis; ``lower_position``, ``upper_position``: the gage values there), the ``upper_weight``
    (the lower node takes 1 - it) and whether the axis takes the ``nearest`` node."""

    gage: int
    type: int
    name: Optional[str]
    value: float
    lower: Optional[int] = None
    upper: Optional[int] = None
    lower_position: Optional[float] = None
    upper_position: Optional[float] = None
    upper_weight: Optional[float] = None
    nearest: Optional[bool] = None

    @classmethod
    def from_json(cls, d: dict[str, Any]) -> GageValue:
        """The axis of the account's JSON."""
        return cls(d["gage"], d["type"], d["name"], float(d["value"]), d.get("lower"), d.get("upper"),
                   _float(d.get("lower_position")), _float(d.get("upper_position")), _float(d.get("upper_weight")),
                   d.get("nearest"))


@dataclass(frozen=True)
class Node:
    """A node the blend took: its flat ``node`` number in the parameter (outer axis first), its ``weight``, and
    the parameter's ``values`` there (a unit: breakpoints, then slopes, then intercepts)."""

    node: int
    weight: float
    values: list[float]

    @classmethod
    def from_json(cls, d: dict[str, Any]) -> Node:
        """The node of the account's JSON."""
        return cls(d["node"], float(d["weight"]), [float(v) for v in d["values"]])


@dataclass(frozen=True)
class Read:
    """One tuned read: the ``field`` it fills (its path in the published record, at ``offset``, ``bytes``
    long), the ``reader`` (tuned kernel), the tuning's kernel record ``block`` and ``param`` id, its ``row`` in
    the engine's table of reads, whether it is ``plain`` (the value lands as read) or a configuration ``unit``.

    ``outcome`` is "tuned", or why the field kept its default ("missing", "gated", "invalid_grid", ...) with
    ``why`` for people and the ``gate`` or ``grid_fault`` where they apply. A read that looked the parameter up
    says which ``tuning_record`` it used (None: none found), whether it ``fell_back`` on record 0 from the
    ``requested_record``, the ``section`` (frame-use index), ``domain`` and ``elements`` per node, and the
    ``gages``; a tuned read also the ``nodes`` the blend took, the ``interpolated`` values before they were
    stored (None for a unit) and what it ``written`` into its destination in the read type.
    """

    field: str
    reader: str
    block: int
    param: int
    row: int
    offset: int
    bytes: int
    plain: bool
    unit: bool
    outcome: str
    why: Optional[str] = None
    gate: Optional[int] = None
    grid_fault: Optional[str] = None
    requested_record: Optional[int] = None
    tuning_record: Optional[int] = None
    fell_back: bool = False
    section: Optional[int] = None
    domain: Optional[int] = None
    elements: int = 0
    gages: list[GageValue] = dataclasses.field(default_factory=list)
    nodes: list[Node] = dataclasses.field(default_factory=list)
    interpolated: Optional[list[float]] = None
    written: list[int] = dataclasses.field(default_factory=list)

    @property
    def tuned(self) -> bool:
        """Whether the read wrote its field from the tuning."""
        return self.outcome == "tuned"

    @classmethod
    def from_json(cls, d: dict[str, Any]) -> Read:
        """The read of the account's JSON."""
        interpolated = d.get("interpolated")
        return cls(d["field"], d["reader"], d["block"], d["param"], d["row"], d["offset"], d["bytes"], d["plain"],
                   d.get("unit", False), d["outcome"], d.get("why"), d.get("gate"), d.get("grid_fault"),
                   d.get("requested_record"), d.get("tuning_record"), d.get("fell_back", False), d.get("section"),
                   d.get("domain"), d.get("elements", 0), [GageValue.from_json(g) for g in d.get("gages", [])],
                   [Node.from_json(n) for n in d.get("nodes", [])],
                   [float(v) for v in interpolated] if interpolated is not None else None,
                   [int(v) for v in d.get("written", [])])


@dataclass(frozen=True)
class Operand:
    """A value a change was computed from: element ``element`` of ``field`` of the record in ``record``, or
    what the kernel's read of parameter ``param`` wrote (``param`` None for a field)."""

    record: str
    field: str
    element: int
    param: Optional[int]
    value: float

    @classmethod
    def from_json(cls, d: dict[str, Any]) -> Operand:
        """The operand of the account's JSON."""
        return cls(d["record"], d["field"], d["element"], d.get("param"), float(d["value"]))


@dataclass(frozen=True)
class Change:
    """A field (at ``offset``, ``bytes`` long) that holds something else than what a read wrote, or that the
    kernel wrote apart from its reads: its ``cause`` ("computed", "recomputed", "manual_control", "effect",
    "low_light", "first_pipe"), the ``rule`` for people, the elements from ``first_element`` on
    (``elements`` of them) with their values ``before`` and ``after``, and the ``sources`` it was computed
    from."""

    field: str
    offset: int
    bytes: int
    cause: str
    rule: str
    first_element: int
    elements: int
    before: list[float]
    after: list[float]
    sources: list[Operand]

    @classmethod
    def from_json(cls, d: dict[str, Any]) -> Change:
        """The change of the account's JSON."""
        return cls(d["field"], d["offset"], d["bytes"], d["cause"], d["rule"], d["first_element"], d["elements"],
                   [float(v) for v in d["before"]], [float(v) for v in d["after"]],
                   [Operand.from_json(o) for o in d["from"]])


@dataclass(frozen=True)
class KernelAccount:
    """One kernel record of the call: whether it was ``published`` (handed over), the needs whose lack
    ``withheld_by`` it (left it null) or left fields on defaults (``incomplete_by``), whether it is
    ``on_defaults`` (no read of it was tuned), the ``note`` saying so for people (None when it is neither), how
    many reads were ``tuned``, its ``reads`` and its ``changes``."""

    record: str
    published: bool
    withheld_by: list[str]
    incomplete_by: list[str]
    on_defaults: bool
    note: Optional[str]
    tuned: int
    reads: list[Read]
    changes: list[Change]

    def origin(self, field: str) -> list[Union[Read, Change]]:
        """What the account says of ``field`` (a field of the record, as the record names it): the reads that
        fill bytes of it, then the changes to it."""
        spans = [(r.offset, r.bytes) for r in self.reads if r.field == field]
        spans += [(c.offset, c.bytes) for c in self.changes if c.field == field]
        found: list[Union[Read, Change]] = []
        for r in self.reads:
            if any(r.offset < o + b and o < r.offset + r.bytes for o, b in spans):
                found.append(r)
        for c in self.changes:
            if any(c.offset < o + b and o < c.offset + c.bytes for o, b in spans):
                found.append(c)
        return found

    @classmethod
    def from_json(cls, d: dict[str, Any]) -> KernelAccount:
        """The kernel record of the account's JSON."""
        return cls(d["record"], d["published"], list(d["withheld_by"]), list(d["incomplete_by"]), d["on_defaults"],
                   d.get("note"), d["tuned"], [Read.from_json(r) for r in d["reads"]],
                   [Change.from_json(c) for c in d["changes"]])


@dataclass(frozen=True)
class LowLight:
    """The low-light step of the call (libVelmoZelVek): whether its table gave factors (``valid``) at the
    ``total_gain``, and the factors ``denoise_a`` (noise reduction) and ``denoise_b`` (sharpening)."""

    valid: bool
    total_gain: float
    denoise_a: float
    denoise_b: float


@dataclass(frozen=True)
class Account:
    """The account of one call: ``call`` ("run" or "reset"), its ``sequence`` since the account was enabled,
    the runtime record's ``frame_id``, ``frame_use`` and ``tuning_index``, the ``pipe_version``, the
    ``tuning_records`` the engine read (0: it runs on its defaults), the ``low_light`` step (None unless the
    frame asked for it), ``dropped`` entries (0: the account is whole), and per record slot its
    ``KernelAccount``."""

    call: str
    sequence: int
    frame_id: int
    frame_use: int
    tuning_index: int
    pipe_version: int
    tuning_records: int
    low_light: Optional[LowLight]
    dropped: int
    kernels: dict[str, KernelAccount]

    def origin(self, record: str, field: str) -> list[Union[Read, Change]]:
        """What the account says of ``field`` of the record in slot ``record`` (empty when it says nothing)."""
        kernel = self.kernels.get(record)
        return kernel.origin(field) if kernel is not None else []

    @classmethod
    def from_json(cls, d: dict[str, Any]) -> Account:
        """The account of its JSON (as ``velmozel run --explain`` writes it)."""
        ll = d.get("low_light")
        low_light = LowLight(ll["valid"], _float(ll["total_gain"]) or 0.0, _float(ll["denoise_a"]) or 0.0,
                             _float(ll["denoise_b"]) or 0.0) if ll is not None else None
        return cls(d["call"], d["sequence"], d["frame_id"], d["frame_use"], d["tuning_index"], d["pipe_version"],
                   d["tuning_records"], low_light, d["dropped"],
                   {k["record"]: KernelAccount.from_json(k) for k in d["kernels"]})

    @classmethod
    def from_text(cls, text: str) -> Optional[Account]:
        """The account of the extension module's JSON text ("null": none)."""
        d = json.loads(text)
        return cls.from_json(d) if d is not None else None


def _float(value: Any) -> Optional[float]:
    """A number of the account's JSON ("nan", "inf" and "-inf" as strings) as a float; None stays None."""
    return float(value) if value is not None else None
