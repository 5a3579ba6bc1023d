#!/usr/bin/env python3
"""Writes grid-2x1.heic: a HEIC whose primary picture is a 'grid' of two
64 x 64 HEVC tiles (red on the left, blue on the right), 128 x 64 in all, the
way cameras and phones store large pictures. The tiles are encoded by
heif-enc; this script only builds the container around them.

    python3 make_grid_heic.py OUT.heic
"""
import os
import struct
import subprocess
import sys
import tempfile


def box(kind, payload):
    return struct.pack(">I", 8 + len(payload)) + kind + payload


def full_box(kind, version, flags, payload):
    return box(kind, struct.pack(">I", (version << 24) | flags) + payload)


def children(data, start=0, end=None):
    """(type, payload) of the boxes in data[start:end]."""
    end = len(data) if end is None else end
    while start + 8 <= end:
        size, kind = struct.unpack(">I4s", data[start:start + 8])
        yield kind, data[start + 8:start + size]
        start += size


def tile(colour, folder):
    """The hvcC property and the coded bytes of a one-colour 64 x 64 HEIC."""
    ppm = os.path.join(folder, "tile.ppm")
    with open(ppm, "wb") as f:
        f.write(b"P6 64 64 255\n" + bytes(colour) * 64 * 64)
    png = os.path.join(folder, "tile.png")
    subprocess.run(["convert", ppm, "PNG24:" + png], check=True)
    heic = os.path.join(folder, "tile.heic")
    subprocess.run(["heif-enc", "-q", "90", "-o", heic, png], check=True, capture_output=True)
    data = open(heic, "rb").read()
    meta = dict(children(data))[b"meta"][4:]
    boxes = dict(children(meta))
    hvcc = dict(children(dict(children(boxes[b"iprp"]))[b"ipco"]))[b"hvcC"]
    iloc = boxes[b"iloc"]
    version = iloc[0]
    sizes = iloc[4]
    assert version in (0, 1) and sizes >> 4 == 4 and sizes & 15 == 4, "unexpected iloc layout"
    assert struct.unpack(">H", iloc[6:8])[0] == 1, "one item expected"
    base = iloc[5] >> 4
    at = 10  # after the count and the item's number
    at += 2 if version == 1 else 0  # construction method
    at += 2  # data reference index
    assert base in (0, 4), "unexpected base offset size"
    start = struct.unpack(">I", iloc[at:at + 4])[0] if base == 4 else 0
    at += base
    extents = struct.unpack(">H", iloc[at:at + 2])[0]
    assert extents == 1
    offset, length = struct.unpack(">II", iloc[at + 2:at + 10])
    return hvcc, data[start + offset:start + offset + length]


def ispe(width, height):
    return full_box(b"ispe", 0, 0, struct.pack(">II", width, height))


def infe(item, kind, hidden):
    return full_box(b"infe", 2, 1 if hidden else 0,
                    struct.pack(">HH", item, 0) + kind + b"\0")


def build(tiles):
    (hvcc1, data1), (hvcc2, data2) = tiles
    grid = struct.pack(">BBBBHH", 0, 0, 0, 1, 128, 64)  # 1 row, 2 columns
    ipco = box(b"ipco", box(b"hvcC", hvcc1) + box(b"hvcC", hvcc2) + ispe(64, 64) +
               ispe(128, 64))
    # Properties are numbered from 1; bit 7 marks an essential one.
    ipma = full_box(b"ipma", 0, 0, struct.pack(">I", 3) +
                    struct.pack(">HBBB", 1, 2, 0x81, 3) +
                    struct.pack(">HBBB", 2, 2, 0x82, 3) +
                    struct.pack(">HBB", 3, 1, 4))
    iref = full_box(b"iref", 0, 0, box(b"dimg", struct.pack(">HHHH", 3, 2, 1, 2)))
    iinf = full_box(b"iinf", 0, 0, struct.pack(">H", 3) + infe(1, b"hvc1", True) +
                    infe(2, b"hvc1", True) + infe(3, b"grid", False))

    def meta(offsets):
        iloc = full_box(b"iloc", 0, 0, bytes([0x44, 0x00]) + struct.pack(">H", 3) + b"".join(
            struct.pack(">HHHII", item, 0, 1, offset, length)
            for item, offset, length in offsets))
        return full_box(b"meta", 0, 0, full_box(b"hdlr", 0, 0, b"\0" * 4 + b"pict" + b"\0" * 13) +
                        full_box(b"pitm", 0, 0, struct.pack(">H", 3)) + iinf + iref +
                        box(b"iprp", ipco + ipma) + iloc)

    ftyp = box(b"ftyp", b"heic" + struct.pack(">I", 0) + b"mif1heic")
    placeholder = meta([(1, 0, 0), (2, 0, 0), (3, 0, 0)])
    start = len(ftyp) + len(placeholder) + 8
    offsets = [(1, start, len(data1)), (2, start + len(data1), len(data2)),
               (3, start + len(data1) + len(data2), len(grid))]
    return ftyp + meta(offsets) + box(b"mdat", data1 + data2 + grid)


def main():
    with tempfile.TemporaryDirectory() as folder:
        tiles = [tile((220, 40, 40), folder), tile((40, 60, 220), folder)]
        open(sys.argv[1], "wb").write(build(tiles))


if __name__ == "__main__":
    main()
