# SPDX-License-Identifier: Apache-2.0
"""A kernel configuration record: a read-only mapping of its field names to numbers and NumPy arrays."""

from __future__ import annotations

from collections.abc import Iterator, Mapping
from typing import TYPE_CHECKING, Union

import numpy as np
import numpy.typing as npt

if TYPE_CHECKING:
    from ._velmozel_single import Record as NativeRecord

Value = Union[int, float, npt.NDArray[np.generic]]
"""A field's value: a number for a field of one element, else a NumPy array of its element type."""


class Record(Mapping[str, Value]):
    """A kernel configuration record as the engine handed it to the pipe, copied out of the engine.

    Fields carry the names ``velmozel run`` prints (``record["ccm.matrix"]``); a field of one element is a
    number, any other a NumPy array of the field's element type in its natural shape: matrices 3 x 3, shading,
    optical-black and weight tables as rows x columns of the part the record's own sizes say is used. The
    per-channel tables are also stacked, channel first, under a name of their own: ``curve_lut`` (lin),
    ``tables`` (obgrid, shd) and ``weight_maps`` (rgbir). Arrays are copies: changing one changes nothing else.

    The records of both libraries are of this class. Two records are equal when they are of the same slot and
    hold the same bytes.
    """

    __slots__ = ("_native",)

    def __init__(self, native: NativeRecord) -> None:
        """Wraps the extension module's copy of a record; the engine makes records, not the caller."""
        self._native = native

    @property
    def slot(self) -> str:
        """The output slot ("lin" ... "vhdr")."""
        return self._native.slot

    @property
    def type_name(self) -> str:
        """The record's C type."""
        return self._native.type_name

    @property
    def raw(self) -> bytes:
        """The record's bytes, exactly as the engine laid them out."""
        return self._native.raw

    def shape(self, name: str) -> tuple[int, ...]:
        """The shape of one field or stack, () for a number, without converting it; KeyError for an unknown
        name."""
        return self._native.shape(name)

    def __getitem__(self, name: str) -> Value:
        """The value of one field or stack; KeyError for an unknown name."""
        return self._native[name]

    def __contains__(self, name: object) -> bool:
        """Whether the record has a field or stack of this name."""
        return isinstance(name, str) and name in self._native

    def __iter__(self) -> Iterator[str]:
        """The names of the record's fields in table order, then its stacked tables."""
        return iter(self._native.keys())

    def __len__(self) -> int:
        """The number of fields and stacks."""
        return len(self._native)

    def __eq__(self, other: object) -> bool:
        """Whether ``other`` is a record of the same slot with the same bytes."""
        if not isinstance(other, Record):
            return NotImplemented
        return self.slot == other.slot and self.raw == other.raw

    def __hash__(self) -> int:
        """The hash of the slot and bytes."""
        return hash((self.slot, self.raw))

    def __repr__(self) -> str:
        """The slot, type and size."""
        return repr(self._native)
