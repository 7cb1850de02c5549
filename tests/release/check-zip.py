#!/usr/bin/env python3
"""Reads a release zip back as a Chinese Windows and an archiver would.

Every entry name must be GBK (code page 936) without the UTF-8 flag, decode to
one of the expected names, and carry an Info-ZIP Unicode Path field (0x7075)
holding the same name in UTF-8 and the CRC-32 of the GBK name.

Usage: check-zip.py ZIP EXPECTED_NAME [EXPECTED_NAME ...]
"""
import struct
import sys
import zlib

UTF8_FLAG = 0x800
UNICODE_PATH = 0x7075


def central_entries(data):
    end = data.rindex(b"PK\x05\x06")
    count, size, offset = struct.unpack_from("<HII", data, end + 10)
    at = offset
    for _ in range(count):
        assert data[at:at + 4] == b"PK\x01\x02", "a central directory entry is broken"
        flags = struct.unpack_from("<H", data, at + 8)[0]
        name_length, extra_length, comment_length = struct.unpack_from("<HHH", data, at + 28)
        name = data[at + 46:at + 46 + name_length]
        extra = data[at + 46 + name_length:at + 46 + name_length + extra_length]
        yield flags, name, extra
        at += 46 + name_length + extra_length + comment_length


def unicode_path(extra):
    at = 0
    while at + 4 <= len(extra):
        tag, size = struct.unpack_from("<HH", extra, at)
        if tag == UNICODE_PATH:
            version, crc = struct.unpack_from("<BI", extra, at + 4)
            return version, crc, extra[at + 9:at + 4 + size].decode("utf-8")
        at += 4 + size
    return None


def main(path, expected):
    with open(path, "rb") as archive:
        data = archive.read()
    problems, seen = [], []
    for flags, raw, extra in central_entries(data):
        name = raw.decode("gbk")
        seen.append(name)
        if flags & UTF8_FLAG:
            problems.append(f"{name}: the UTF-8 flag is set")
        field = unicode_path(extra)
        if field is None:
            problems.append(f"{name}: no Unicode Path field")
        elif field != (1, zlib.crc32(raw), name):
            problems.append(f"{name}: the Unicode Path field says {field}")
    if sorted(seen) != sorted(expected):
        problems.append(f"the names are {seen}, not {expected}")
    if problems:
        sys.exit("check-zip: " + "; ".join(problems))
    print(f"check-zip: {len(seen)} names in GBK, each with its UTF-8 name and CRC")


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2:])
