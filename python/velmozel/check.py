# SPDX-License-Identifier: Apache-2.0
"""What the engine makes of a tuning: the checker's verdict and the parameters the kernels find.

Both are frozen dataclasses built from the extension module's plain dicts.
"""

from __future__ import annotations

from dataclasses import dataclass, field
from typing import Any, Optional


@dataclass(frozen=True)
class Location:
    """Where a finding lies: the byte ``offset`` in the blob and the ``record``, ``tuning_index``,
    ``section``, ``block``, ``param``, ``domain`` and ``gage`` concerned (-1 where one does not apply)."""

    offset: int
    record: int
    tuning_index: int
    section: int
    block: int
    param: int
    domain: int
    gage: int


@dataclass(frozen=True)
class Finding:
    """One finding about a tuning: what the engine cannot use, where, and what it does about it.

    ``severity`` is "warning" (tuned values are taken out of use and keep their defaults) or "note"
    (information that takes nothing out of use); ``scope`` is how much the finding concerns ("container",
    "record", "section", "domain", "block" or "parameter"); ``where`` is its ``Location``; ``text`` is the line
    the tool prints.
    """

    severity: str
    scope: str
    where: Location
    text: str

    @classmethod
    def from_native(cls, d: dict[str, Any]) -> Finding:
        """The finding of the extension module's dict."""
        return cls(d["severity"], d["scope"], Location(**d["where"]), d["text"])


@dataclass(frozen=True)
class CheckResult:
    """Whether the engine reads a tuning (``accepted``), the ``fault`` that makes it refuse one (None when it
    reads it), and the ``findings`` about what it cannot use, in container order."""

    accepted: bool
    fault: Optional[Finding]
    findings: list[Finding] = field(default_factory=list)

    @property
    def warnings(self) -> list[Finding]:
        """The findings that take tuned values out of use."""
        return [f for f in self.findings if f.severity == "warning"]

    @property
    def notes(self) -> list[Finding]:
        """The findings that take nothing out of use."""
        return [f for f in self.findings if f.severity == "note"]

    def __bool__(self) -> bool:
        """True when the engine reads the tuning."""
        return self.accepted

    @classmethod
    def from_native(cls, d: dict[str, Any]) -> CheckResult:
        """The result of the extension module's dict."""
        fault = Finding.from_native(d["fault"]) if d["fault"] is not None else None
        return cls(d["accepted"], fault, [Finding.from_native(f) for f in d["findings"]])


@dataclass(frozen=True)
class GageAxis:
    """One axis of a parameter's grid, outer first: the gage ``id``, its ``type`` ("analog_gain", ...; None
    for a gage the tuning does not define), its ``nodes`` in ascending order and its ``interpolation``
    ("linear" or "nearest")."""

    id: int
    type: Optional[str]
    nodes: list[float]
    interpolation: str


@dataclass(frozen=True)
class KernelRead:
    """A kernel's read of a parameter, a row of the engine's table of tuned reads: the ``reader`` (kernel),
    the record ``field`` it fills (its path in the record's field list), the element ``type`` it evaluates
    as, the ``elements`` its destination holds, what it is ``recomputed_from`` (None when the value reaches
    the record), its ``gate`` (the parameter it is read only after, or None), its ``use`` ("as_read",
    "computed" or "recomputed") and what the kernel ``computes`` from it (None when nothing)."""

    reader: str
    field: str
    type: str
    elements: int
    recomputed_from: Optional[str]
    gate: Optional[int] = None
    use: str = "as_read"
    computes: Optional[str] = None


@dataclass(frozen=True)
class Parameter:
    """A parameter the engine finds in a tuning section: its ``kernel`` name and ``block`` id, ``param`` id,
    element ``type``, ``shape`` and ``elements`` per node, its ``domain``, the ``gages`` of its grid (outer
    first), the kernel ``reads`` of it (empty when no kernel reads the parameter) and its ``label`` as the
    tools write it ("bnr parameter 9 (blend_w0)": with the field its first read fills)."""

    kernel: str
    block: int
    param: int
    type: str
    shape: tuple[int, ...]
    elements: int
    domain: int
    gages: list[GageAxis]
    reads: list[KernelRead]
    label: str = ""

    @property
    def field(self) -> Optional[str]:
        """The record field the first kernel reading the parameter fills; None when none reads it."""
        return self.reads[0].field if self.reads else None

    @classmethod
    def from_native(cls, d: dict[str, Any]) -> Parameter:
        """The parameter of the extension module's dict."""
        return cls(d["kernel"], d["block"], d["param"], d["type"], tuple(d["shape"]), d["elements"], d["domain"],
                   [GageAxis(**g) for g in d["gages"]], [KernelRead(**r) for r in d["reads"]], d["label"])
