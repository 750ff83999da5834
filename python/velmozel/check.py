# SPDX-License-Identifier: Apache-2.0
"""The verdict of the tuning checker."""

from dataclasses import dataclass, field
from typing import List, Optional


@dataclass(frozen=True)
class Finding:
    """One finding about a tuning: what the engine cannot use, where, and what it does about it.

    ``severity`` is "warning" (tuned values are taken out of use and keep their defaults) or "note"
    (information that takes nothing out of use); ``scope`` is how much the finding concerns ("container",
    "record", "section", "domain", "block" or "parameter"); ``where`` gives the byte ``offset`` in the blob and
    the ``record``, ``tuning_index``, ``section``, ``block``, ``param``, ``domain`` and ``gage`` concerned
    (-1 where one does not apply); ``text`` is the line the tool prints.
    """

    severity: str
    scope: str
    where: dict
    text: str


@dataclass(frozen=True)
class CheckResult:
    """Whether the engine reads a tuning (``accepted``), the ``fault`` that makes it refuse one (None when it
    reads it), and the ``findings`` about what it cannot use, in container order."""

    accepted: bool
    fault: Optional[Finding]
    findings: List[Finding] = field(default_factory=list)

    @property
    def warnings(self):
        """The findings that take tuned values out of use."""
        return [f for f in self.findings if f.severity == "warning"]

    @property
    def notes(self):
        """The findings that take nothing out of use."""
        return [f for f in self.findings if f.severity == "note"]

    def __bool__(self):
        """True when the engine reads the tuning."""
        return self.accepted

    @classmethod
    def from_native(cls, d):
        """The result of the extension module's dict."""
        fault = Finding(**d["fault"]) if d["fault"] is not None else None
        return cls(d["accepted"], fault, [Finding(**f) for f in d["findings"]])
