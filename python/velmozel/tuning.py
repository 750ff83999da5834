# SPDX-License-Identifier: Apache-2.0
"""A tuning: built from its description or read as a container, checked, and evaluated as the kernels do."""

from __future__ import annotations

import builtins
import json
import math
import os
from collections.abc import Iterable
from typing import TYPE_CHECKING, Any, Optional, Union

import numpy as np
import numpy.typing as npt

from ._error import Error
from ._native import frame_use_value, native
from .check import CheckResult, Parameter

if TYPE_CHECKING:
    from ._velmozel_single import TuningData

Path = Union[str, os.PathLike[str]]
"""A file's path."""

Gages = Union[float, npt.ArrayLike, None]
"""A gage input: a number, an array of numbers, or None for an input absent from the frame."""


class Tuning:
    """A tuning container the engine accepts.

    Make one with ``Tuning.from_json`` (a tuning description, as ``velmozel tuning build`` reads it) or
    ``Tuning.load`` (a container, as ``velmozel tuning build`` writes it). A Tuning never changes: its bytes
    are what the engine is handed.
    """

    def __init__(self, data: TuningData, warnings: Iterable[str] = ()) -> None:
        """Wraps a checked extension-module tuning; use ``from_json`` or ``load``."""
        self._data: dict[str, TuningData] = {"single": data}
        self._bytes = data.bytes
        self._warnings = list(warnings)

    @classmethod
    def from_json(cls, source: Union[Path, dict[str, Any]]) -> Tuning:
        """Builds the container of a tuning description: a path to its JSON file, or the description as a dict.

        Warnings about tuning the engine will not use are kept in ``warnings``. Raises ``velmozel.Error`` with
        the message of ``velmozel tuning build`` when the description has a fault or the engine would refuse
        the container.
        """
        made: tuple[TuningData, list[str]]
        if isinstance(source, dict):
            made = native("single").TuningData.from_description(json.dumps(source), "")
        else:
            made = native("single").TuningData.from_description("", os.fspath(source))
        return cls(*made)

    @classmethod
    def load(cls, source: Union[Path, bytes, bytearray, memoryview], refuse: bool = True) -> Tuning:
        """Reads a tuning container: a path to the file, or its bytes. Raises ``velmozel.Error`` when it cannot
        be read or the engine refuses it (the message of ``velmozel run --tuning``). With ``refuse=False`` a
        container the engine refuses is taken too, so that ``check()`` can say why; the engine runs on its
        built-in defaults with such a tuning."""
        if isinstance(source, (bytes, bytearray, memoryview)):
            return cls(native("single").TuningData.from_bytes(bytes(source), refuse))
        return cls(native("single").TuningData.from_file(os.fspath(source), refuse))

    @property
    def bytes(self) -> bytes:
        """The container's bytes."""
        return self._bytes

    def __bytes__(self) -> builtins.bytes:
        """The container's bytes."""
        return self._bytes

    @property
    def warnings(self) -> list[str]:
        """What ``from_json`` warned about: tuning in the description that the engine will not use."""
        return list(self._warnings)

    def to_json(self) -> str:
        """The tuning description as JSON text, exactly as ``velmozel tuning show`` writes it."""
        return self._native("single").show()

    def save(self, path: Path) -> None:
        """Writes the container to ``path``, whole or not at all (a failure leaves no partial file)."""
        native("single").write_file(os.fspath(path), self._bytes)

    def check(self, library: str = "single") -> CheckResult:
        """The checker's verdict as the engine of ``library`` reads the tuning: a ``velmozel.CheckResult``
        (``accepted``, the ``fault`` with its location, ``warnings`` and ``notes``)."""
        return CheckResult.from_native(self._native(library).check())

    def parameters(self, frame_use: Union[int, str] = 0, tuning_index: int = 0,
                   library: str = "single") -> list[Parameter]:
        """The parameters the engine finds for a frame use (a number or "preview", "still", ...) and tuning
        index, in record order: a ``velmozel.Parameter`` each, with ``kernel``, ``block``, ``param``, ``type``
        (element type), ``shape``, ``elements`` (per node), ``domain``, ``gages`` (``id``, ``type``, ``nodes``,
        ``interpolation`` of each axis, outer first) and ``reads`` (the kernel ``reader``, record ``field``,
        evaluated ``type``, destination ``elements`` and ``recomputed_from`` of each kernel read; empty when
        no kernel reads the parameter)."""
        found = self._native(library).parameters(frame_use_value(frame_use), int(tuning_index))
        return [Parameter.from_native(d) for d in found]

    def eval(self, kernel: Union[str, int], param: Union[int, str], gain: Gages = None, cct: Gages = None,
             exposure_time: Gages = None, digital_gain: Gages = None, frame_use: Union[int, str] = 0,
             tuning_index: int = 0, as_type: Optional[str] = None,
             library: str = "single") -> npt.NDArray[np.int64]:
        """The value the engine uses for parameter ``param`` of ``kernel`` (a name such as "bnr", or a block
        id; the parameter by its id, or by the field a kernel reads it into such as "blend_w0"), evaluated
        exactly as the kernels evaluate it for a frame with these inputs, as its stored type.

        ``gain`` (analog), ``digital_gain``, ``exposure_time`` (microseconds) and ``cct`` (kelvin) are numbers
        or NumPy arrays that broadcast together; an input left None is absent from the frame, as in
        ``velmozel tuning eval``. The result is an int64 array of the broadcast shape followed by the
        parameter's elements: ``eval("bnr", 4, gain=g[:, None], cct=c[None, :])`` is ``len(g) x len(c) x
        elements``. ``as_type`` evaluates as another element type ("u8", "s16", ... as ``--as``). Raises
        ``velmozel.Error`` when the parameter is not in the tuning or cannot be evaluated (the engine then
        keeps its default).
        """
        inputs = {"gain": gain, "digital-gain": digital_gain, "exposure-time": exposure_time, "cct": cct}
        base: dict[str, float] = {}
        arrays: dict[str, npt.NDArray[np.float64]] = {}
        for name, value in inputs.items():
            if value is None:
                continue
            a = np.asarray(value, dtype=np.float64)
            if a.ndim == 0:
                base[name] = float(a)
            else:
                arrays[name] = a
        shape: tuple[int, ...] = np.broadcast_shapes(*(a.shape for a in arrays.values())) if arrays else ()
        columns = {name: np.ascontiguousarray(np.broadcast_to(a, shape)).reshape(-1) for name, a in arrays.items()}
        points = math.prod(shape)
        values = self._native(library).eval(str(kernel), param if isinstance(param, str) else int(param),
                                            frame_use_value(frame_use), int(tuning_index),
                                            "" if as_type is None else str(as_type), base, columns, points)
        return values.reshape(shape + (values.shape[1],))

    def _native(self, library: str) -> TuningData:
        """The extension-module tuning of ``library``, made on first use."""
        if library not in self._data:
            self._data[library] = native(library).TuningData.from_bytes(self._bytes, False)
        return self._data[library]

    def __repr__(self) -> str:
        """The size of the container."""
        return "<velmozel.Tuning %d bytes>" % len(self._bytes)


TuningSource = Union[Tuning, Path, bytes, bytearray, memoryview, None]
"""A ``velmozel.Tuning``, a path to a container file, its bytes, or None for the built-in defaults."""


def tuning_bytes(tuning: TuningSource) -> Optional[bytes]:
    """The container bytes of a Tuning, a path to a container file, or container bytes; None for None."""
    if tuning is None:
        return None
    if isinstance(tuning, Tuning):
        return tuning.bytes
    if isinstance(tuning, (str, os.PathLike, bytes, bytearray, memoryview)):
        return Tuning.load(tuning).bytes
    raise Error("tuning: expected a velmozel.Tuning, a path or bytes, not %s" % type(tuning).__name__)
