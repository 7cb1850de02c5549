#!/usr/bin/env python3
"""Writes a 16-colour .ico from pixel-row text files, one image a file.

Usage: make-icon.py OUT.ico ROWS.txt [ROWS.txt ...]
Lines starting with '#' are comments; every other line is one row of pixels,
one letter a pixel (see PALETTE); '.' is transparent.
"""
import struct
import sys

# The 16 standard Windows colours, by index.
COLOURS = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
PALETTE = {".": 0, "K": 0, "R": 9, "Y": 11, "B": 4, "L": 7, "D": 8, "W": 15}


def read_rows(path):
    with open(path, encoding="utf-8") as source:
        rows = [line.rstrip("\n") for line in source if not line.startswith("#")]
    rows = [row for row in rows if row]
    size = len(rows)
    for number, row in enumerate(rows, 1):
        if len(row) != size:
            sys.exit(f"{path}: row {number} has {len(row)} pixels, not {size}")
        unknown = set(row) - PALETTE.keys()
        if unknown:
            sys.exit(f"{path}: row {number} has unknown letters {sorted(unknown)}")
    return rows


def padded(data):
    return data + b"\0" * (-len(data) % 4)


def image(rows):
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b"".join(struct.pack("BBBB", b, g, r, 0) for r, g, b in COLOURS)
    colour = b""
    mask = b""
    for row in reversed(rows):  # bitmaps are stored bottom row first
        indexes = [PALETTE[p] for p in row]
        colour += padded(bytes((indexes[i] << 4) | indexes[i + 1] for i in range(0, size, 2)))
        bits = 0
        for p in row:
            bits = (bits << 1) | (p == ".")
        mask += padded(bits.to_bytes(size // 8, "big"))
    return header + palette + colour + mask


def main(out, sources):
    images = [(len(rows), image(rows)) for rows in map(read_rows, sources)]
    offset = 6 + 16 * len(images)
    directory = b""
    for size, data in images:
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, 16, 0, 1, 4, len(data), offset)
        offset += len(data)
    with open(out, "wb") as target:
        target.write(struct.pack("<HHH", 0, 1, len(images)) + directory + b"".join(d for _, d in images))


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2:])
