#!/usr/bin/env python3
"""Writes the facility screens' pictures as PNG files (standard library only).

    pictures.py NAMES.cpp OUTDIR
    pictures.py NAMES.cpp --list      prints the pictures' names, one a line

The facility widgets name their pictures by texture-set number in the field's
texture-name list (the particle, effect and HUD tables of NAMES.cpp, in that
order), so each picture is written under the name at its number:
  83        the frames, boxes, digit cursor and arrows (128 x 64);
  85, 205, 206, 249  name plates, two rows of 144 x 32 (kinds by row);
  86        the plate's bar (36 x 56);
  204       the talk window's item box (120 x 36);
  207, 250  the plate's bar end and colour bands (120 x 41);
  112 + id  item id's 32 x 32 picture, for the ids whose name no other entry
            of the list shares (a shared name belongs to a particle or effect).
Flat colours with one- or two-pixel frames, so probes can tell them apart.
Where the pack already has a picture of a name (the item icons share the
last sets), the build keeps that one.
The same input gives the same bytes.
"""

import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pngfile import png  # noqa: E402

EDGE = (248, 240, 192, 255)    # frame edges
FILL = (24, 40, 96, 255)       # frame fill
CURSOR = (255, 200, 40, 255)   # the digit cursor
ARROW = (120, 220, 255, 255)
BOX = (40, 110, 70, 255)


class Picture:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.px = [0] * (width * height * 4)

    def rect(self, l, t, r, b, colour):
        """Fills (l, t)-(r, b), inclusive."""
        for y in range(max(t, 0), min(b, self.height - 1) + 1):
            for x in range(max(l, 0), min(r, self.width - 1) + 1):
                self.px[(y * self.width + x) * 4:(y * self.width + x) * 4 + 4] = list(colour)

    def box(self, l, t, r, b, fill, edge, border=2):
        self.rect(l, t, r, b, edge)
        self.rect(l + border, t + border, r - border, b - border, fill)

    def save(self, path):
        with open(path, "wb") as f:
            f.write(png(self.width, self.height, self.px))


def names_of(source):
    text = open(source).read()
    names = []
    for body in re.findall(r"const FieldTexName \w+\[\d+\] = \{(.*?)\n\};", text, re.S):
        names += re.findall(r'\{"([^"]+)",\s*\d+\}', body)
    return names


def frame_set():
    p = Picture(128, 64)
    p.box(0, 0, 33, 33, FILL, EDGE)            # the window frame's nine pieces
    p.box(39, 0, 58, 31, (0, 0, 0, 0), CURSOR)  # the digit cursor and spinner box
    p.rect(62, 0, 77, 15, ARROW)               # the spinner's arrows
    p.rect(62, 16, 77, 31, ARROW)
    p.box(81, 0, 120, 37, FILL, EDGE)          # the money box
    p.rect(0, 35, 8, 64, ARROW)                # the entry's arrows
    p.rect(13, 36, 43, 59, ARROW)
    return p


def plate(colour_a, colour_b):
    p = Picture(144, 64)
    p.box(0, 0, 143, 31, colour_a, EDGE)
    p.box(0, 32, 143, 63, colour_b, EDGE)
    return p


def bar():
    p = Picture(36, 56)
    p.rect(0, 0, 35, 55, (60, 60, 80, 255))
    p.rect(34, 0, 35, 31, EDGE)
    return p


def bands():
    p = Picture(120, 41)
    p.rect(39, 0, 48, 31, EDGE)
    colours = [(200, 60, 60), (60, 160, 200), (200, 160, 60), (120, 200, 80), (180, 80, 200), (80, 200, 200)]
    for k, c in enumerate(colours):
        p.rect(2 + 20 * k, 0, 3 + 20 * k, 39, c + (255,))
        p.rect(6 + 20 * k, 0, 17 + 20 * k, 40, c + (255,))
    return p


def item_box():
    p = Picture(120, 36)
    p.box(40, 0, 65, 31, FILL, EDGE)
    p.rect(80, 0, 116, 34, BOX)
    return p


def item(item_id):
    p = Picture(32, 32)
    hue = [(220, 80, 80), (80, 200, 120), (90, 120, 230), (230, 200, 80), (200, 90, 220)][item_id % 5]
    p.box(0, 0, 31, 31, hue + (255,), (255, 255, 255, 255), 1)
    for bit in range(7):  # the id in binary along the bottom
        if item_id >> bit & 1:
            p.rect(3 + 4 * bit, 26, 5 + 4 * bit, 28, (0, 0, 0, 255))
    return p


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: pictures.py NAMES.cpp OUTDIR|--list")
    names = names_of(sys.argv[1])
    if len(names) < 251:
        sys.exit("pictures.py: %s lists %d texture names, fewer than 251" % (sys.argv[1], len(names)))
    pictures = {83: frame_set(), 85: plate((150, 90, 40, 255), (90, 60, 140, 255)), 86: bar(), 204: item_box(),
                205: plate((40, 120, 90, 255), (140, 60, 60, 255)), 206: plate((60, 90, 150, 255), (110, 110, 40, 255)),
                207: bands(), 249: plate((120, 40, 120, 255), (40, 40, 40, 255)), 250: bands()}
    for item_id in range(1, 76):
        n = 112 + item_id
        if names.count(names[n]) == 1:
            pictures[n] = item(item_id)
    if sys.argv[2] == "--list":
        sys.stdout.write("".join(names[n] + "\n" for n in sorted(pictures)))
        return
    out = sys.argv[2]
    os.makedirs(out, exist_ok=True)
    for n, picture in sorted(pictures.items()):
        picture.save(os.path.join(out, names[n] + ".png"))


if __name__ == "__main__":
    main()
