#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Packs PNG images into one Windows icon (.ico), each image kept as it is:

    tools/make-ico.py OUTPUT.ico IMAGE.png...

Windows picks the size it needs from the icon; images of 256 pixels and
less are stored as PNG, which Windows reads since Vista. The program's icon
is made this way from the PNGs that resources/make-icons.sh renders from
resources/icon.svg.
"""

import struct
import sys


def png_size(data, name):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        raise SystemExit(f"{name}: not a PNG image")
    return struct.unpack(">II", data[16:24])


def main(output, images):
    entries, blobs = [], []
    offset = 6 + 16 * len(images)
    for name in images:
        with open(name, "rb") as image:
            data = image.read()
        width, height = png_size(data, name)
        if width > 256 or height > 256:
            raise SystemExit(f"{name}: {width}x{height} is larger than an icon image may be")
        # Width and height 0 stand for 256; 32 bits per pixel, one plane.
        entries.append(struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data), offset))
        blobs.append(data)
        offset += len(data)
    with open(output, "wb") as icon:
        icon.write(struct.pack("<HHH", 0, 1, len(images)))
        icon.write(b"".join(entries))
        icon.write(b"".join(blobs))


if __name__ == "__main__":
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    main(sys.argv[1], sys.argv[2:])
