# SPDX-License-Identifier: Apache-2.0
"""VelmoZel in Python: the engine and its tuning, in-process, on NumPy arrays.

- ``Tuning``: a tuning container, built from its description (``Tuning.from_json``) or read
  (``Tuning.load``); checked (``check``), listed (``parameters``) and evaluated as the kernels evaluate it
  (``eval``, vectorised over NumPy arrays of gage inputs).
- ``Engine``: the engine of either library, run frame by frame on frames in the scene format.
- ``run_scene``: a whole scene, step by step, as ``velmozel run`` plays it.
- ``diff``: two tunings compared through the engine, as ``velmozel tuning diff`` compares them: a
  ``TuningDiff`` of ``TuningChange``, ``OperatingPoints`` and ``FieldMove`` with NumPy arrays.
- ``Account`` (with ``KernelAccount``, ``Read``, ``Change``, ...): the engine's account of a call, where
  every tuned field came from (``Engine.run(..., explain=True)``, ``run_scene(..., explain=True)``).
- ``Record``: a kernel configuration record, a read-only mapping of its fields to numbers and NumPy arrays in
  their natural shape (one class for the records of both libraries).
- ``CheckResult``, ``Finding``, ``Location``: the checker's verdict; ``Parameter``, ``GageAxis``,
  ``KernelRead``: the parameters the kernels find. All are frozen dataclasses.
- ``__version__``: the project's version, the libraries' and the ``velmozel`` tool's.
- ``Error``: raised for input the engine cannot use, with the message of the command-line tool (a
  ``ValueError``).

The package is typed (``py.typed``, stubs for the extension modules).

Both engine libraries live in one process: each is a separate extension module that keeps its engine to
itself (``library="single"`` or ``library="vek"``).
"""

from ._error import Error
from ._version import __version__
from ._record import Record
from .account import Account, Change, GageValue, KernelAccount, LowLight, Node, Operand, Read
from .check import CheckResult, Finding, GageAxis, KernelRead, Location, Parameter
from .compare import FieldMove, OperatingPoints, TuningChange, TuningDiff, diff
from .engine import Engine, Explained, Step, run_scene
from .tuning import Tuning

__all__ = ["__version__", "Account", "Change", "CheckResult", "Engine", "Error", "Explained", "FieldMove",
           "Finding", "GageAxis", "GageValue", "KernelAccount", "KernelRead", "Location", "LowLight", "Node",
           "Operand", "OperatingPoints", "Parameter", "Read", "Record", "Step", "Tuning", "TuningChange",
           "TuningDiff", "diff", "run_scene"]
