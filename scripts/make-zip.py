#!/usr/bin/env python3
"""Zips files and folders under one top folder, names stored as UTF-8 with the
zip's UTF-8 flag set, and fixed dates so the same input gives the same zip.

Usage: make-zip.py OUT.zip TOP_FOLDER PATH [PATH ...]
"""
import os
import sys
import zipfile

UTF8_FLAG = 0x800
FIXED_DATE = (2026, 1, 1, 0, 0, 0)


def add(archive, path, name):
    info = zipfile.ZipInfo(name, FIXED_DATE)
    info.flag_bits |= UTF8_FLAG
    info.compress_type = zipfile.ZIP_DEFLATED
    info.external_attr = 0o644 << 16
    with open(path, "rb") as source:
        archive.writestr(info, source.read())


def main(out, top, paths):
    with zipfile.ZipFile(out, "w") as archive:
        for path in paths:
            base = os.path.basename(path.rstrip("/"))
            if os.path.isdir(path):
                for name in sorted(os.listdir(path)):
                    add(archive, os.path.join(path, name), f"{top}/{base}/{name}")
            else:
                add(archive, path, f"{top}/{base}")


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2], sys.argv[3:])
