#!/usr/bin/env python3
"""Writes the resident pack's pictures as PNG files (standard library only).

    pictures.py FONT.cpp OUTDIR

sin_00_00.png .. sin_00_02.png  the hero's glow textures: 32 x 32 soft round
                                glows in white-blue, gold and red;
grid.png                        the menu model's floor: a 32 x 32 cell, green
                                lines two pixels wide along its top and left
                                edges on transparent, so tiles of it make a grid;
font32bit.png                   the debug text's 128 x 64 sheet: the 8x8 font of
                                FONT.cpp (graphics/DebugFont8x8.cpp), 16 glyphs a
                                row from the space, white on transparent.
The same input gives the same bytes.
"""

import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pngfile import png  # noqa: E402

GLOWS = [("sin_00_00", (200, 230, 255)), ("sin_00_01", (255, 210, 90)), ("sin_00_02", (255, 90, 60))]


def glow(colour):
    size = 32
    out = []
    for y in range(size):
        for x in range(size):
            dx, dy = (x + 0.5 - size / 2) / (size / 2), (y + 0.5 - size / 2) / (size / 2)
            d = min(1.0, (dx * dx + dy * dy) ** 0.5)
            a = (1.0 - d) ** 2
            out += [colour[0], colour[1], colour[2], int(round(255 * a))]
    return png(size, size, out)


GRID_COLOUR = (60, 220, 90)


def grid():
    size = 32
    out = []
    for y in range(size):
        for x in range(size):
            line = x < 2 or y < 2
            out += list(GRID_COLOUR) + [255] if line else [0, 0, 0, 0]
    return png(size, size, out)


def font_sheet(source):
    rows = re.findall(r"\{((?:\s*0x[0-9A-Fa-f]{2}\s*,?){8})\}", open(source).read())
    glyphs = [[int(v, 16) for v in re.findall(r"0x([0-9A-Fa-f]{2})", r)] for r in rows]
    if len(glyphs) != 95:
        sys.exit("pictures.py: %s holds %d glyphs, not 95" % (source, len(glyphs)))
    width, height = 128, 64
    px = [0] * (width * height * 4)
    for g, bits in enumerate(glyphs):
        x0, y0 = (g % 16) * 8, (g // 16) * 8
        for row in range(8):
            for col in range(8):
                if bits[row] & (0x80 >> col):
                    at = ((y0 + row) * width + x0 + col) * 4
                    px[at:at + 4] = [255, 255, 255, 255]
    return png(width, height, px)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: pictures.py FONT.cpp OUTDIR")
    out = sys.argv[2]
    os.makedirs(out, exist_ok=True)
    for name, colour in GLOWS:
        with open(os.path.join(out, name + ".png"), "wb") as f:
            f.write(glow(colour))
    with open(os.path.join(out, "grid.png"), "wb") as f:
        f.write(grid())
    with open(os.path.join(out, "font32bit.png"), "wb") as f:
        f.write(font_sheet(sys.argv[1]))


if __name__ == "__main__":
    main()
