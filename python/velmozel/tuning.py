# SPDX-License-Identifier: Apache-2.0
"""A tuning: built from its description or read as a container, checked, and evaluated as the kernels do."""

import json
import math
import os

import numpy as np

from ._error import Error
from ._native import frame_use_value, native
from .check import CheckResult


class Tuning:
    """A tuning container the engine accepts.

    Make one with ``Tuning.from_json`` (a tuning description, as ``velmozel tuning build`` reads it) or
    ``Tuning.load`` (a container, as ``velmozel tuning build`` writes it). A Tuning never changes: its bytes
    are what the engine is handed.
    """

    def __init__(self, data, warnings=()):
        """Wraps a checked extension-module tuning; use ``from_json`` or ``load``."""
        self._data = {"single": data}
        self._bytes = data.bytes
        self._warnings = list(warnings)

    @classmethod
    def from_json(cls, source):
        """Builds the container of a tuning description: a path to its JSON file, or the description as a dict.

        Warnings about tuning the engine will not use are kept in ``warnings``. Raises ``velmozel.Error`` with
        the message of ``velmozel tuning build`` when the description has a fault or the engine would refuse
        the container.
        """
        if isinstance(source, dict):
            data, warnings = native("single").TuningData.from_description(json.dumps(source), "")
        else:
            data, warnings = native("single").TuningData.from_description("", os.fspath(source))
        return cls(data, warnings)

    @classmethod
    def load(cls, source, refuse=True):
        """Reads a tuning container: a path to the file, or its bytes. Raises ``velmozel.Error`` when it cannot
        be read or the engine refuses it (the message of ``velmozel run --tuning``). With ``refuse=False`` a
        container the engine refuses is taken too, so that ``check()`` can say why; the engine runs on its
        built-in defaults with such a tuning."""
        if isinstance(source, (bytes, bytearray, memoryview)):
            return cls(native("single").TuningData.from_bytes(bytes(source), refuse))
        return cls(native("single").TuningData.from_file(os.fspath(source), refuse))

    @property
    def bytes(self):
        """The container's bytes."""
        return self._bytes

    def __bytes__(self):
        """The container's bytes."""
        return self._bytes

    @property
    def warnings(self):
        """What ``from_json`` warned about: tuning in the description that the engine will not use."""
        return list(self._warnings)

    def to_json(self):
        """The tuning description as JSON text, exactly as ``velmozel tuning show`` writes it."""
        return self._native("single").show()

    def save(self, path):
        """Writes the container to ``path``, whole or not at all (a failure leaves no partial file)."""
        native("single").write_file(os.fspath(path), self._bytes)

    def check(self, library="single"):
        """The checker's verdict as the engine of ``library`` reads the tuning: a ``velmozel.CheckResult``
        (``accepted``, the ``fault`` with its location, ``warnings`` and ``notes``)."""
        return CheckResult.from_native(self._native(library).check())

    def parameters(self, frame_use=0, tuning_index=0, library="single"):
        """The parameters the engine finds for a frame use (a number or "preview", "still", ...) and tuning
        index, in record order: one dict each with ``kernel``, ``block``, ``param``, ``type`` (element type),
        ``shape``, ``elements`` (per node), ``domain``, ``gages`` (``id``, ``type``, ``nodes``,
        ``interpolation`` of each axis, outer first) and ``reads`` (the kernel ``reader``, record ``field``,
        evaluated ``type``, destination ``elements`` and ``recomputed_from`` of each kernel read; empty when
        no kernel reads the parameter)."""
        return self._native(library).parameters(frame_use_value(frame_use), int(tuning_index))

    def eval(self, kernel, param, gain=None, cct=None, exposure_time=None, digital_gain=None, frame_use=0,
             tuning_index=0, as_type=None, library="single"):
        """The value the engine uses for parameter ``param`` of ``kernel`` (a name such as "bnr", or a block
        id), evaluated exactly as the kernels evaluate it for a frame with these inputs.

        ``gain`` (analog), ``digital_gain``, ``exposure_time`` (microseconds) and ``cct`` (kelvin) are numbers
        or NumPy arrays that broadcast together; an input left None is absent from the frame, as in
        ``velmozel tuning eval``. The result is an int64 array of the broadcast shape followed by the
        parameter's elements: ``eval("bnr", 4, gain=g[:, None], cct=c[None, :])`` is ``len(g) x len(c) x
        elements``. ``as_type`` evaluates as another element type ("u8", "s16", ... as ``--as``). Raises
        ``velmozel.Error`` when the parameter is not in the tuning or cannot be evaluated (the engine then
        keeps its default).
        """
        inputs = {"gain": gain, "digital-gain": digital_gain, "exposure-time": exposure_time, "cct": cct}
        base = {}
        arrays = {}
        for name, value in inputs.items():
            if value is None:
                continue
            a = np.asarray(value, dtype=np.float64)
            if a.ndim == 0:
                base[name] = float(a)
            else:
                arrays[name] = a
        shape = np.broadcast_shapes(*(a.shape for a in arrays.values())) if arrays else ()
        columns = {name: np.ascontiguousarray(np.broadcast_to(a, shape)).reshape(-1) for name, a in arrays.items()}
        points = math.prod(shape)
        values = self._native(library).eval(str(kernel), int(param), frame_use_value(frame_use), int(tuning_index),
                                            "" if as_type is None else str(as_type), base, columns, points)
        return values.reshape(shape + (values.shape[1],))

    def _native(self, library):
        """The extension-module tuning of ``library``, made on first use."""
        data = self._data.get(library)
        if data is None:
            data = native(library).TuningData.from_bytes(self._bytes, False)
            self._data[library] = data
        return data

    def __repr__(self):
        """The size of the container."""
        return "<velmozel.Tuning %d bytes>" % len(self._bytes)


def tuning_bytes(tuning):
    """The container bytes of a Tuning, a path to a container file, or container bytes; None for None."""
    if tuning is None:
        return None
    if isinstance(tuning, Tuning):
        return tuning.bytes
    if isinstance(tuning, (str, os.PathLike, bytes, bytearray, memoryview)):
        return Tuning.load(tuning).bytes
    raise Error("tuning: expected a velmozel.Tuning, a path or bytes, not %s" % type(tuning).__name__)
