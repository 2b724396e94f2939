#!/usr/bin/env python3
"""Writes the shared-leaf binary property lists of plist_corpus/ (run once;
the files are committed).  Each is one container whose entries all refer to
one large leaf, so that reading it naively would copy the leaf at every
reference.  cf_plist_test builds shared_data_array.bplist again in code and
compares it byte for byte."""
import os
import struct
import sys


def count(marker, n):
    """A marker with its count: in the low nibble, or a following integer."""
    if n < 15:
        return bytes([marker | n])
    return bytes([marker | 0x0F, 0x11]) + struct.pack(">H", n)


def leaf(kind, units):
    if kind == "data":
        return count(0x40, units) + bytes(i % 251 for i in range(units))
    if kind == "ascii":
        return count(0x50, units) + b"a" * units
    return count(0x60, units) + "\u00e9".encode("utf-16-be") * units  # utf16


def binary(objects):
    """A bplist00 of the objects (one-byte references), the first at the top."""
    out = bytearray(b"bplist00")
    offsets = []
    for o in objects:
        offsets.append(len(out))
        out += o
    table = len(out)
    size = 1 if table < 0x100 else 2 if table < 0x10000 else 4
    for off in offsets:
        out += off.to_bytes(size, "big")
    out += bytes(6) + bytes([size, 1]) + struct.pack(">QQQ", len(objects), 0, table)
    return bytes(out)


def shape(container, kind):
    if container == "array":  # 20,000 references to one leaf
        units = 20000 if kind != "utf16" else 10000
        return binary([count(0xA0, 20000) + b"\x01" * 20000, leaf(kind, units)])
    if container == "dict":  # 10,000 pairs of one key and one leaf
        units = 20000 if kind != "utf16" else 10000
        return binary([count(0xD0, 10000) + b"\x01" * 10000 + b"\x02" * 10000, b"\x51k",
                       leaf(kind, units)])
    # nested: 100 references to an array of 200 references to one leaf
    units = 20000 if kind != "utf16" else 10000
    return binary([count(0xA0, 100) + b"\x01" * 100, count(0xA0, 200) + b"\x02" * 200,
                   leaf(kind, units)])


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "plist_corpus")
    for container in ("array", "dict", "nested"):
        for kind in ("data", "ascii", "utf16"):
            with open(os.path.join(folder, f"shared_{kind}_{container}.bplist"), "wb") as f:
                f.write(shape(container, kind))


if __name__ == "__main__":
    main()
