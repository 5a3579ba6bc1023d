"""Writes the JPEG-LS fixtures of the DICOM tests: small synthetic pictures as
uncompressed DICOM (explicit VR little endian), then JPEG-LS through GDCM's
gdcmconv (which uses CharLS): lossless and near-lossless (NEAR 2), samples
interleaved pixel by pixel as CharLS writes colour. A 16-bit grey picture of
large jumps (errors whose codes reach the 16-bit escape length) goes through
DCMTK: lossless, near-lossless (NEAR 3), and that decoded again by DCMTK.
  python3 make_fixtures.py      (in this folder; needs gdcmconv, libgdcm-tools,
                                 and dcmcjpls, dcmdjpls from dcmtk)
"""

import struct
import subprocess

WIDTH, HEIGHT = 40, 30


def element(group, number, vr, value):
    if isinstance(value, str):
        value = value.encode()
        if len(value) % 2:
            value += b"\0" if vr == "UI" else b" "
    head = struct.pack("<HH", group, number) + vr.encode()
    if vr in ("OB", "OW", "UN", "SQ", "UT"):
        return head + b"\0\0" + struct.pack("<I", len(value)) + value
    return head + struct.pack("<H", len(value)) + value


def dicom(path, photometric, pixels, bits=8, width=WIDTH, height=HEIGHT):
    sop = "1.2.826.0.1.3680043.2.1125.1"
    meta = element(0x0002, 0x0001, "OB", b"\0\1")
    meta += element(0x0002, 0x0002, "UI", "1.2.840.10008.5.1.4.1.1.7")
    meta += element(0x0002, 0x0003, "UI", sop)
    meta += element(0x0002, 0x0010, "UI", "1.2.840.10008.1.2.1")
    body = element(0x0008, 0x0016, "UI", "1.2.840.10008.5.1.4.1.1.7")
    body += element(0x0008, 0x0018, "UI", sop)
    samples = 1 if photometric.startswith("MONOCHROME") else 3
    body += element(0x0028, 0x0002, "US", struct.pack("<H", samples))
    body += element(0x0028, 0x0004, "CS", photometric)
    body += element(0x0028, 0x0006, "US", struct.pack("<H", 0))
    body += element(0x0028, 0x0010, "US", struct.pack("<H", height))
    body += element(0x0028, 0x0011, "US", struct.pack("<H", width))
    body += element(0x0028, 0x0100, "US", struct.pack("<H", bits))
    body += element(0x0028, 0x0101, "US", struct.pack("<H", bits))
    body += element(0x0028, 0x0102, "US", struct.pack("<H", bits - 1))
    body += element(0x0028, 0x0103, "US", struct.pack("<H", 0))
    data = bytes(pixels) if bits == 8 else b"".join(struct.pack("<H", v) for v in pixels)
    body += element(0x7FE0, 0x0010, "OW", data)
    group_length = element(0x0002, 0x0000, "UL", struct.pack("<I", len(meta)))
    with open(path, "wb") as out:
        out.write(b"\0" * 128 + b"DICM" + group_length + meta + body)


def picture():
    pixels = []
    for y in range(HEIGHT):
        for x in range(WIDTH):
            flat = (x // 8 + y // 6) % 2  # flat squares make runs
            pixels += [200 if flat else x * 6, 40 if flat else y * 8, (x * y) % 256]
    return pixels


dicom("rgb-raw.dcm", "RGB", picture())
dicom("ybr-raw.dcm", "YBR_FULL", picture())
subprocess.run(["gdcmconv", "-L", "rgb-raw.dcm", "rgb-jpeg-ls.dcm"], check=True)
subprocess.run(["gdcmconv", "-L", "-Y", "-e", "2", "rgb-raw.dcm", "rgb-jpeg-ls-near2.dcm"], check=True)
subprocess.run(["gdcmconv", "-L", "ybr-raw.dcm", "ybr-jpeg-ls.dcm"], check=True)

# 16-bit grey with jumps of thousands of levels between neighbours.
grey16 = [(x * 900 + y * 400 + ((x * y) % 97) * 50) % 60000 for y in range(64) for x in range(64)]
dicom("grey16-raw.dcm", "MONOCHROME2", grey16, bits=16, width=64, height=64)
subprocess.run(["dcmcjpls", "grey16-raw.dcm", "grey16-jpeg-ls.dcm"], check=True)
subprocess.run(["dcmcjpls", "--encode-nearlossless", "--max-deviation", "3", "grey16-raw.dcm",
                "grey16-jpeg-ls-near3.dcm"], check=True)
subprocess.run(["dcmdjpls", "grey16-jpeg-ls-near3.dcm", "grey16-near3-decoded.dcm"], check=True)
