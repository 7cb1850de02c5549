#!/usr/bin/env python3
"""Zips files and folders under one top folder, the same bytes from the same input.

Entry names are stored in code page 936 (GBK) without the zip's UTF-8 flag, as
Chinese Windows' own "Extract All" and the archivers Chinese users run read
them, and each also carries its UTF-8 name in an Info-ZIP Unicode Path extra
field (0x7075), which 7-Zip, WinRAR and Info-ZIP read. Entries come in a fixed
order with fixed times (SOURCE_DATE_EPOCH, else 2026-01-01) and attributes.

Usage: make-zip.py OUT.zip TOP_FOLDER PATH [PATH ...]
"""
import os
import struct
import sys
import time
import zlib

DEFAULT_EPOCH = 1767225600  # 2026-01-01 00:00:00 UTC
MADE_BY = 20  # version 2.0, MS-DOS host: names in the system's code page
NEEDED = 20
DEFLATED = 8
ARCHIVE_ATTRIBUTE = 0x20
UNICODE_PATH = 0x7075


def dos_time(epoch):
    t = time.gmtime(max(epoch, 315532800))  # the zip format starts in 1980
    return ((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec // 2),
            ((t.tm_year - 1980) << 9) | (t.tm_mon << 5) | t.tm_mday)


def gbk_name(name):
    try:
        return name.encode("gbk")
    except UnicodeEncodeError:
        sys.exit(f"make-zip: the name \"{name}\" cannot be written in GBK (code page 936); rename it")


def unicode_path_field(encoded, name):
    data = struct.pack("<BI", 1, zlib.crc32(encoded)) + name.encode("utf-8")
    return struct.pack("<HH", UNICODE_PATH, len(data)) + data


def deflate(content):
    compressor = zlib.compressobj(9, zlib.DEFLATED, -15, 9)
    return compressor.compress(content) + compressor.flush()


def entries(top, paths):
    for path in paths:
        base = os.path.basename(path.rstrip("/"))
        if os.path.isdir(path):
            for name in sorted(os.listdir(path)):
                yield os.path.join(path, name), f"{top}/{base}/{name}"
        else:
            yield path, f"{top}/{base}"


def main(out, top, paths):
    stamp_time, stamp_date = dos_time(int(os.environ.get("SOURCE_DATE_EPOCH", DEFAULT_EPOCH)))
    body, directory = bytearray(), bytearray()
    count = 0
    for path, name in entries(top, paths):
        with open(path, "rb") as source:
            content = source.read()
        encoded = gbk_name(name)
        extra = unicode_path_field(encoded, name)
        packed = deflate(content)
        crc = zlib.crc32(content)
        common = struct.pack("<HHHHHIII", NEEDED, 0, DEFLATED, stamp_time, stamp_date, crc, len(packed),
                             len(content))
        offset = len(body)
        body += b"PK\x03\x04" + common + struct.pack("<HH", len(encoded), len(extra)) + encoded + extra + packed
        directory += (b"PK\x01\x02" + struct.pack("<H", MADE_BY) + common +
                      struct.pack("<HHHHHI", len(encoded), len(extra), 0, 0, 0, ARCHIVE_ATTRIBUTE) +
                      struct.pack("<I", offset) + encoded + extra)
        count += 1
    end = b"PK\x05\x06" + struct.pack("<HHHHIIH", 0, 0, count, count, len(directory), len(body), 0)
    with open(out, "wb") as archive:
        archive.write(bytes(body) + bytes(directory) + end)


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2], sys.argv[3:])
