#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Writes the full example tuning (examples/full_tuning.json) from the table of what every kernel reads.

    velmozel tuning reads -o reads.json
    scripts/full_tuning.py reads.json -o examples/full_tuning.json

The tuning has the size of a real camera module's: every parameter a kernel reads, in three tuning records
(tuning_index 0 to 2), each with one section for frame use 1 (still capture) and one for every other frame use,
all tabulated over 8 total gains x 5 colour temperatures. The values are made up: smooth in gain and colour
temperature, inside the range of their element type, breakpoints of configuration units ascending. They exist to
measure and test the engine at a realistic size, not to tune a camera.

The output depends only on the table, so regenerating it gives the same bytes (a tool test checks that the
committed file is what this script writes from the table the tool prints).
"""

import argparse
import json
import sys

GAINS = [1, 2, 4, 8, 16, 32, 64, 128]
COLOUR_TEMPERATURES = [2300, 2856, 4000, 5000, 6500]
RECORDS = 3
SECTIONS = 2  # section 0: every frame use but 1; section 1: frame use 1

# Per element format: the name the tuning description uses, the range of a base value, how much the values
# rise over a multi-element parameter (its ramp), per gain node, per colour-temperature node, per tuning record
# and per section. The largest value stays inside the format's range (checked below).
FORMATS = {
    (1, False): dict(name="u8", lo=0, hi=255, base=(8, 96), ramp=64, gain=8, cct=2, record=4, section=2),
    (1, True): dict(name="s8", lo=-128, hi=127, base=(-32, 32), ramp=32, gain=2, cct=1, record=1, section=1),
    (2, False): dict(name="u16", lo=0, hi=65535, base=(1024, 9216), ramp=40000, gain=512, cct=128, record=64,
                     section=32),
    (2, True): dict(name="s16", lo=-32768, hi=32767, base=(-1024, 1024), ramp=2048, gain=64, cct=16, record=8,
                    section=4),
    (4, False): dict(name="u32", lo=0, hi=4294967295, base=(100, 10000), ramp=100000, gain=1000, cct=100,
                     record=50, section=10),
}


def scrambled(block, param, element, span):
    """A fixed pseudo-random offset in 0 .. span-1 for one element of one parameter."""
    return (block * 7919 + param * 104729 + element * 31337) % span


def value_element(fmt, block, param, element, elements, g, c, record, section):
    lo, hi = fmt["base"]
    v = lo + scrambled(block, param, element, hi - lo)
    if elements > 1:
        v += element * (fmt["ramp"] // elements)
    v += g * fmt["gain"] + c * fmt["cct"] + record * fmt["record"] + section * fmt["section"]
    assert fmt["lo"] <= v <= fmt["hi"], (block, param, element, v)
    return v


def unit_element(role, points, element, g, c, record, section):
    """One element of a configuration unit of `points` breakpoints (s16): ascending breakpoints, slopes and
    intercepts that change with gain and colour temperature."""
    if role == "unit_x":
        return element * (4096 // (points - 1)) + g * 16 + c * 4 + record * 2 + section
    if role == "unit_slopes":
        return 64 + element * 32 - g * 6 + c * 2 + record + section
    return 256 * element + g * 24 - c * 8 + record * 4 + section * 2  # intercepts


def node_values(read, fmt, elements, g, c, record, section):
    if read["role"] == "value":
        return [value_element(fmt, read["block"], read["param"], e, elements, g, c, record, section)
                for e in range(elements)]
    return [unit_element(read["role"], read["elements"], e, g, c, record, section) for e in range(elements)]


def parameters(reads):
    """One entry per (block, parameter): the read that gives its form, and the elements every reader takes
    (the smallest destination, when two kernels read the same parameter)."""
    params = {}
    for read in reads:
        key = (read["block"], read["param"])
        elements = read["destination_elements"]
        if key in params:
            params[key]["elements"] = min(params[key]["elements"], elements)
        else:
            params[key] = dict(read=read, elements=elements)
    return params


def section_json(params, record, section):
    blocks = {}
    for (block, param), p in sorted(params.items()):
        read = p["read"]
        fmt = FORMATS[(read["width"], read["signed"])]
        elements = p["elements"]
        data = [[node_values(read, fmt, elements, g, c, record, section) for c in range(len(COLOUR_TEMPERATURES))]
                for g in range(len(GAINS))]
        if elements == 1:
            data = [[node[0] for node in row] for row in data]
        entry = dict(id=param, field=read["field"], type=fmt["name"], domain=1)
        if elements > 1:
            entry["shape"] = [elements]
        entry["data"] = data
        blocks.setdefault(block, dict(kernel=read["block_name"], params=[]))["params"].append(entry)
    return dict(
        gages=[
            dict(id=1, type="total_gain", node_type="f32", nodes=GAINS, interpolation="linear"),
            dict(id=2, type="color_temperature", node_type="s32", nodes=COLOUR_TEMPERATURES,
                 interpolation="linear"),
        ],
        domains=[dict(comment="total gain x colour temperature, 8 x 5 nodes", id=1, gages=[1, 2])],
        records=[blocks[b] for b in sorted(blocks)],
    )


def tuning_json(reads):
    params = parameters(reads)
    ull2_entries = [dict(gain_key=gain, tuning=[0, 0, 0, 0, 128 - 4 * i, 128 + 8 * i]) for i, gain in enumerate(GAINS)]
    records = [dict(comment="low-light factors by total gain (Vek library): tuning[5] noise reduction, tuning[4] "
                            "sharpening, 128 = 1.0",
                    kind="ull2", header_word=0, skip=0, entries=ull2_entries)]
    for record in range(RECORDS):
        records.append(dict(
            comment="tuning_index %d: section 0 for every frame use but 1, section 1 for frame use 1" % record,
            kind="cpf", use=[0, 1],
            sections=[section_json(params, record, section) for section in range(SECTIONS)]))
    return dict(
        comment="Full example tuning: every parameter the kernels read (%d), over 8 total gains x 5 colour "
                "temperatures, in three tuning records of two sections each. Generated by scripts/full_tuning.py "
                "from `velmozel tuning reads`; do not edit by hand." % len(params),
        magic="UMEB", records=records)


def write_json(value, out, indent=0):
    """JSON with one line per node: objects and lists of lists open over several lines, lists of numbers stay
    on one."""
    pad = "  " * indent
    inner = "  " * (indent + 1)
    if isinstance(value, dict):
        out.write("{\n")
        items = list(value.items())
        for i, (k, v) in enumerate(items):
            out.write(inner + json.dumps(k) + ": ")
            write_json(v, out, indent + 1)
            out.write(",\n" if i + 1 < len(items) else "\n")
        out.write(pad + "}")
    elif isinstance(value, list) and any(isinstance(v, (list, dict)) for v in value):
        if all(isinstance(v, list) and not any(isinstance(x, (list, dict)) for x in v) for v in value):
            # A gain node of a scalar parameter, or the colour-temperature nodes of one gain: one line each.
            out.write("[\n")
            for i, v in enumerate(value):
                out.write(inner + json.dumps(v) + (",\n" if i + 1 < len(value) else "\n"))
            out.write(pad + "]")
            return
        out.write("[\n")
        for i, v in enumerate(value):
            out.write(inner)
            write_json(v, out, indent + 1)
            out.write(",\n" if i + 1 < len(value) else "\n")
        out.write(pad + "]")
    else:
        out.write(json.dumps(value))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("reads", help="the table `velmozel tuning reads` prints (JSON)")
    parser.add_argument("-o", "--output", help="file to write (default: standard output)")
    args = parser.parse_args()
    with open(args.reads) as f:
        reads = json.load(f)["reads"]
    out = open(args.output, "w") if args.output else sys.stdout
    write_json(tuning_json(reads), out)
    out.write("\n")
    if args.output:
        out.close()


if __name__ == "__main__":
    main()
