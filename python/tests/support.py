# SPDX-License-Identifier: Apache-2.0
"""What the tests share: the tool to compare with, the example files, and record comparison."""

import atexit
import functools
import json
import math
import os
import shutil
import subprocess
import tempfile

import numpy as np

SOURCE_DIR = os.environ.get("VELMOZEL_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
TOOL = os.environ.get("VELMOZEL_TOOL", "velmozel")
EXAMPLE_TUNING_JSON = os.path.join(SOURCE_DIR, "examples", "tuning.json")
EXAMPLE_SCENE = os.path.join(SOURCE_DIR, "examples", "scene.json")


def tool(*args, check=True):
    """Runs the tool; (exit status, stdout, stderr)."""
    p = subprocess.run([TOOL, *map(str, args)], capture_output=True, text=True)
    if check and p.returncode != 0:
        raise AssertionError("velmozel %s failed (%d): %s" % (" ".join(map(str, args)), p.returncode, p.stderr))
    return p.returncode, p.stdout, p.stderr


def tool_error(command, *args):
    """The message of a failing tool command, without its "velmozel <command>: " prefix."""
    status, _, err = tool(*args, check=False)
    assert status != 0, "velmozel %s should fail" % " ".join(map(str, args))
    line = err.strip().splitlines()[-1]
    prefix = "velmozel %s: " % command
    return line[len(prefix):] if line.startswith(prefix) else line


@functools.lru_cache(maxsize=None)
def scratch():
    """A directory for the files of this test process, removed when it ends."""
    path = tempfile.mkdtemp(prefix="velmozel-python-test-")
    atexit.register(shutil.rmtree, path, ignore_errors=True)
    return path


@functools.lru_cache(maxsize=None)
def example_blob_path():
    """The example tuning built by the tool."""
    path = os.path.join(scratch(), "tuning.bin")
    tool("tuning", "build", EXAMPLE_TUNING_JSON, "-o", path)
    return path


def tool_values(values, dtype):
    """A field's values as the tool prints them ("nan", "inf" for what JSON has no number for), as an array."""
    flat = [float(v) if isinstance(v, str) else v for v in values]
    return np.array(flat, dtype=np.float64).astype(dtype)


def record_differences(record, printed):
    """Where a velmozel.Record differs from the tool's --full JSON of the same slot: a list of messages."""
    if printed is None or record is None:
        return [] if printed is None and record is None else ["null on one side only"]
    out = []
    for name, value in printed.items():
        if name not in record:
            out.append("%s: missing" % name)
            continue
        mine = record[name]
        if not isinstance(value, list):
            same = (isinstance(value, str) and math.isnan(mine)) or mine == tool_values([value], np.float64)[0] \
                or np.float32(mine) == np.float32(value)
            if not same:
                out.append("%s: %r != %r" % (name, mine, value))
            continue
        flat = np.ravel(mine)
        expected = tool_values(value, flat.dtype)
        # A table shaped by the part its record uses holds the first elements of the field.
        if len(flat) > len(expected) or not np.array_equal(flat, expected[: len(flat)], equal_nan=True):
            out.append("%s: values differ" % name)
    if len(record.raw) == 0:
        out.append("no bytes")
    return out


def run_tool_json(*args):
    """`velmozel run --format json --full ...` as parsed JSON."""
    return json.loads(tool("run", "--format", "json", "--full", *args)[1])
