# SPDX-License-Identifier: Apache-2.0
"""VelmoZel in Python: the engine and its tuning, in-process, on NumPy arrays.

- ``Tuning``: a tuning container, built from its description (``Tuning.from_json``) or read
  (``Tuning.load``); checked (``check``), listed (``parameters``) and evaluated as the kernels evaluate it
  (``eval``, vectorised over NumPy arrays of gage inputs).
- ``Engine``: the engine of either library, run frame by frame on frames in the scene format.
- ``run_scene``: a whole scene, step by step, as ``velmozel run`` plays it.
- ``Record``: a kernel configuration record, its fields as NumPy arrays in their natural shape (the records of
  ``library="vek"`` are of that library's own class, which behaves the same).
- ``Error``: raised for input the engine cannot use, with the message of the command-line tool.

Both engine libraries live in one process: each is a separate extension module that keeps its engine to
itself (``library="single"`` or ``library="vek"``).
"""

from ._error import Error
from ._native import native as _native_module
from .check import CheckResult, Finding
from .engine import Engine, run_scene
from .tuning import Tuning

Record = _native_module("single").Record

__all__ = ["CheckResult", "Engine", "Error", "Finding", "Record", "Tuning", "run_scene"]
