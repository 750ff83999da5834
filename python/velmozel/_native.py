# SPDX-License-Identifier: Apache-2.0
"""The extension module of each engine library."""

from __future__ import annotations

import importlib
from types import ModuleType
from typing import Any, Union

from ._error import Error

_MODULES = {"single": "_velmozel_single", "vek": "_velmozel_vek"}


def native(library: str) -> ModuleType:
    """The extension module built on ``library`` ("single": libVelmoZel, "vek": libVelmoZelVek). Both have the
    interface that ``_velmozel_single.pyi`` states; callers annotate what they take from it."""
    name = _MODULES.get(library)
    if name is None:
        raise Error('library: expected "single" or "vek", not %r' % (library,))
    return importlib.import_module("." + name, __package__)


def plain(value: Any) -> Any:
    """``json.dumps`` default: NumPy arrays and numbers as lists and Python numbers."""
    if hasattr(value, "tolist"):
        return value.tolist()
    raise TypeError("%s is not JSON serialisable" % type(value).__name__)


def frame_use_value(frame_use: Union[int, str]) -> int:
    """A frame use given as a number or by name ("preview", "still", "video", "continuous")."""
    if isinstance(frame_use, str):
        value: int = native("single").frame_use(frame_use)
        if value < 0:
            known = ", ".join(native("single").frame_uses())
            raise Error('frame_use: unknown frame use "%s" (%s)' % (frame_use, known))
        return value
    return int(frame_use)
