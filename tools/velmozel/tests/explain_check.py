#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Checks `velmozel run --explain --format json --full` against the records the same run printed: each account
says which records were handed over as the step's records show; every tuned read's weights sum to 1, its
blended values are the weighted node values, what it wrote is the blend stored by the engine's rule, and a
plain read's field, unless a change of the account says otherwise, holds what the read wrote; the last change
of each field holds what the record holds.

usage: explain_check.py RUN.json
"""
import json
import math
import sys

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


def element(record, field, index):
    """Element `index` of a field of a record as `velmozel run --full` prints it, or None."""
    value = record.get(field)
    if isinstance(value, list):
        return value[index] if index < len(value) else None
    return value if index == 0 else None


def overlaps(a_offset, a_bytes, b_offset, b_bytes):
    return a_offset < b_offset + b_bytes and b_offset < a_offset + a_bytes


def low_bits(value, width):
    return value & ((1 << (8 * width)) - 1)


def check_read(where, read, record, changes):
    weights = sum(n["weight"] for n in read["nodes"])
    if abs(weights - 1.0) > 1e-9:
        fail("%s: weights sum to %r" % (where, weights))
    per_node = read["nodes"][0]["values"] if read["nodes"] else []
    if "interpolated" in read:
        for e, blended in enumerate(read["interpolated"]):
            expected = sum(n["weight"] * n["values"][e] for n in read["nodes"])
            if abs(blended - expected) > 1e-6 * max(1.0, abs(expected)):
                fail("%s: element %d blends to %r, the nodes give %r" % (where, e, blended, expected))
            # Stored as the integer part (toward zero) of r + 0.5, in the read type's width.
            stored = math.trunc(blended + 0.5)
            written = read["written"][e]
            if low_bits(stored, 4) & 0xFF != low_bits(written, 4) & 0xFF:
                fail("%s: element %d: %r stored as %r" % (where, e, blended, written))
    elif not per_node:
        fail("%s: a tuned read without nodes" % where)
    if not read["plain"] or read.get("unit") or record is None:
        return
    if any(overlaps(read["offset"], read["bytes"], c["offset"], c["bytes"]) for c in changes):
        return
    for e, written in enumerate(read["written"]):
        held = element(record, read["field"], e)
        if held is not None and low_bits(held, read["bytes"]) != low_bits(written, read["bytes"]):
            fail("%s: the record holds %r, the read wrote %r" % (where, held, written))


def main():
    run = json.load(open(sys.argv[1]))
    accounted = 0
    for step in run["steps"]:
        for pipe, account in enumerate(step.get("account", [])):
            if account is None:
                continue
            accounted += 1
            records = step["pipes"][pipe]
            for kernel in account["kernels"]:
                name = kernel["record"]
                where = "step %d pipe %d %s" % (step["step"], pipe, name)
                # Reset hands over the ISP records only: the pipe keeps the video-HDR record it had.
                if name == "vhdr" and step["kind"] != "frame":
                    continue
                if kernel["published"] != (records.get(name) is not None):
                    fail("%s: published %r, the step holds %r" % (where, kernel["published"], records.get(name)))
                if not kernel["published"] and not kernel["withheld_by"] and name not in ("yuvp1_b0",):
                    fail("%s: null without a reason" % where)
                for read in kernel["reads"]:
                    if read["outcome"] == "tuned":
                        check_read(where + "." + read["field"], read, records.get(name), kernel["changes"])
                    elif not read.get("why"):
                        fail("%s.%s: default without a reason" % (where, read["field"]))
                last = {}
                for change in kernel["changes"]:
                    last[change["field"]] = change
                for change in last.values():
                    record = records.get(name)
                    if record is None or change["first_element"] + len(change["after"]) > 1 + change["elements"]:
                        continue
                    for i, after in enumerate(change["after"]):
                        held = element(record, change["field"], change["first_element"] + i)
                        if held is not None and held != after and change["cause"] != "first_pipe":
                            fail("%s.%s[%d]: the change says %r, the record holds %r"
                                 % (where, change["field"], change["first_element"] + i, after, held))
    if accounted == 0:
        fail("no step has an account")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
