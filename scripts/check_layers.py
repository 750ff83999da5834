#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""No include runs against the layer order that README's Layout states.

The Layout section of README.md states each layered folder's order in a line of the form

    <folder>/ layers, bottom to top: a, b, c

(for example "src/ layers, bottom to top: tuning, interp, defaults, kernels, engine"), or, within a folder's
row of the Layout, "Layers, bottom to top: a, b, c" ("Wings" reads as "Layers"), which orders that row's folder.
A file in layer b of a
folder may include files of layers a and b of that folder, never of c. Every quoted include of every C++ file
under the folders is resolved to a file of the tree (next to the including file first, then under the layered
folders that hold it, innermost first, then under the other layered folders and layers, then under include/);
an include that resolves to nothing of the tree (a
system or third-party header) is not checked.

Usage: check_layers.py [ROOT]   exits 1 and lists every include that runs upward, 2 when README states no order.
"""

import pathlib
import re
import sys

ORDER = re.compile(r"(?:`?(?P<folder>[\w./-]+/)`? )?(?i:layers|wings), bottom to top: (?P<layers>[\w-]+(?:, [\w-]+)*)")
ROW = re.compile(r"^(?P<folder>[\w./-]+/)\s")
INCLUDE = re.compile(r'^\s*#\s*include\s+"(?P<path>[^"]+)"', re.M)
SOURCES = {".h", ".hpp", ".cpp", ".cc", ".inc"}


def layer_orders(readme: pathlib.Path):
    """{folder: [layer, ...]} from the Layout section of the README, bottom layer first."""
    orders = {}
    in_layout = False
    row = None
    for line in readme.read_text(encoding="utf-8").splitlines():
        if line.startswith("## "):
            in_layout = line.strip() == "## Layout"
            continue
        if not in_layout:
            continue
        if ROW.match(line):
            row = ROW.match(line)["folder"]
        match = ORDER.search(line)
        folder = match and (match["folder"] or row)
        if folder:
            orders[folder.rstrip("/")] = match["layers"].split(", ")
    return orders


def layer_of(path: pathlib.Path, folder: pathlib.Path, layers):
    """The index of the layer of folder that holds path, or None."""
    try:
        first = path.relative_to(folder).parts[0]
    except ValueError:
        return None
    return layers.index(first) if first in layers else None


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    orders = {root / folder: layers for folder, layers in layer_orders(root / "README.md").items()}
    if not orders:
        print("check_layers: README.md's Layout states no layer order", file=sys.stderr)
        return 2
    for folder, layers in orders.items():
        missing = [layer for layer in layers if not (folder / layer).is_dir()]
        if missing:
            print(f"check_layers: {folder.relative_to(root)}/ has no {', '.join(missing)}", file=sys.stderr)
            return 2

    # Where a quoted include is looked for: next to the file, then the layered folders that hold it (innermost
    # first), then every other layered folder and layer (each is an include directory of some target), then
    # the public headers.
    folders = sorted(orders, key=lambda f: len(f.parts), reverse=True)
    layer_dirs = [f / layer for f in folders for layer in orders[f]]
    sources = sorted({s for f in folders for s in f.rglob("*") if s.suffix in SOURCES and s.is_file()})
    upward = []
    for source in sources:
        roots = [source.parent] + [f for f in folders if source.is_relative_to(f)]
        roots += [d for d in folders + layer_dirs if d not in roots] + [root / "include"]
        text = source.read_text(encoding="utf-8", errors="replace")
        for match in INCLUDE.finditer(text):
            name = match["path"]
            target = next(((r / name).resolve() for r in roots if (r / name).is_file()), None)
            if target is None:
                continue
            for outer, layers in orders.items():
                here, there = layer_of(source, outer, layers), layer_of(target, outer, layers)
                if here is not None and there is not None and there > here:
                    line = text.count("\n", 0, match.start()) + 1
                    upward.append(f"{source.relative_to(root)}:{line}: includes \"{name}\": "
                                  f"{layers[here]} is below {layers[there]} in {outer.relative_to(root)}/")
    for item in upward:
        print(item)
    if upward:
        print(f"check_layers: {len(upward)} includes run against the layer order README's Layout states")
        return 1
    print("check_layers: " + "; ".join(f"{f.relative_to(root)}/ {' < '.join(l)}" for f, l in orders.items()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
