#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Checks that a PNG screenshot is not blank: decodes it with the standard library only and requires
several distinct colours, a good share of non-background pixels and some spread of brightness.

usage: png_check.py FILE.png
"""
import struct
import sys
import zlib


def decode(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    pos = 8
    idat = b""
    width = height = depth = colour = None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace != 0:
                raise ValueError("unsupported PNG format (depth %d, colour type %d)" % (depth, colour))
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows = []
    previous = bytearray(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for i in range(stride):
            a = row[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                row[i] = (row[i] + a) & 255
            elif kind == 2:
                row[i] = (row[i] + b) & 255
            elif kind == 3:
                row[i] = (row[i] + ((a + b) >> 1)) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(row)
        previous = row
    return width, height, channels, rows


def main():
    width, height, channels, rows = decode(sys.argv[1])
    colours = {}
    total = 0
    luma_sum = 0.0
    luma_sq = 0.0
    for row in rows[::4]:
        for x in range(0, width, 4):
            px = bytes(row[x * channels:x * channels + 3])
            colours[px] = colours.get(px, 0) + 1
            luma = 0.299 * px[0] + 0.587 * px[1] + 0.114 * px[2]
            luma_sum += luma
            luma_sq += luma * luma
            total += 1
    background = max(colours.values())
    mean = luma_sum / total
    variance = luma_sq / total - mean * mean
    other = 1.0 - background / total
    print("%s: %d x %d, %d colours sampled, %.1f%% not background, luma variance %.1f"
          % (sys.argv[1], width, height, len(colours), 100 * other, variance))
    if len(colours) < 16 or other < 0.05 or variance < 50:
        print("the screenshot looks blank", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
