# SPDX-License-Identifier: Apache-2.0
"""Writes the Python package's reference as HTML (pydoc) and fails on any public name without a docstring.

Usage: python_docs.py OUTPUT_DIR (with the built package on PYTHONPATH)
"""

import inspect
import os
import pydoc
import re
import sys

import velmozel

# A pybind11 docstring starts with the signature it generates; what follows it is the documentation.
SIGNATURE = re.compile(r"^\s*(\w+\.)*\w+\(.*\)( -> .*)?$")


def documented(obj):
    doc = inspect.getdoc(obj) or ""
    lines = [line for line in doc.splitlines() if line.strip() and not SIGNATURE.match(line)]
    return bool(lines)


def public_members(cls):
    for name, member in vars(cls).items():
        if name.startswith("_") and name not in ("__init__", "__getitem__", "__contains__", "__iter__", "__len__"):
            continue
        if name == "__init__" and not callable(member):
            continue
        yield name, member


def undocumented():
    missing = []
    modules = [velmozel] + [m for name, m in sorted(vars(velmozel).items()) if inspect.ismodule(m)
                            and not name.startswith("_")]
    for module in modules:
        if not documented(module):
            missing.append(module.__name__)
    for name in velmozel.__all__:
        obj = getattr(velmozel, name)
        if isinstance(obj, str):  # __version__: data, described in the package's docstring
            continue
        if not documented(obj):
            missing.append("velmozel." + name)
        if inspect.isclass(obj):
            for member_name, member in public_members(obj):
                target = member.fget if isinstance(member, property) else member
                if isinstance(target, (staticmethod, classmethod)):
                    target = target.__func__
                if (callable(target) or isinstance(member, property)) and not documented(target):
                    missing.append("velmozel.%s.%s" % (name, member_name))
    return missing


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    missing = undocumented()
    if missing:
        for name in missing:
            print("python_docs: %s is not documented" % name, file=sys.stderr)
        sys.exit(1)
    os.chdir(out)
    for name in ["velmozel"] + ["velmozel." + m for m in ("check", "engine", "tuning")]:
        pydoc.writedoc(name)


if __name__ == "__main__":
    main()
