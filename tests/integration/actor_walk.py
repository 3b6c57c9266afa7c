#!/usr/bin/env python3
"""Player 1 on map 0 from the outside.

    actor_walk.py VOSK MAPDIR WORKDIR

Writes a key recording that walks the hero through the puddle, into the east
and north walls, west up the slope against the battle barrier, south into the
south wall and east into the gate post; replays it with
`vosk --map 0 --replay KEYS --trace actors FILE`; then checks the trace
against the committed collision in MAPDIR (main_map.obj and the gimmick
collisions of map 0): every traced position stands on a floor face at the
height the faces give, no step crosses a TH_WALL face, and the water flag is
set over the puddle. Exits 0 when all holds, 1 with the faults named.
"""

import os
import sys

from gamerun import failed, in_scratch, replay, topic_lines
from mapcollision import collision, crosses, floor_height

LEFT, DOWN, RIGHT, UP = 0x1, 0x2, 0x4, 0x8

# (frames, buttons): the run, about 2.4 units a step at full speed.
WALK = [(40, 0), (34, UP), (113, RIGHT), (50, UP), (175, LEFT), (188, DOWN), (42, RIGHT), (42, DOWN | RIGHT),
        (30, 0)]

HEIGHT_TOLERANCE = 0.5


def held_at(walk, frame):
    """The buttons the recording holds in a frame (frames count from 1)."""
    for frames, buttons in walk:
        if frame <= frames:
            return buttons
        frame -= frames
    return 0


def read_trace(path):
    return [(frame, tuple(float(a) for a in keys["pos"].split(",")), int(keys["ground"]), int(keys["water"]))
            for frame, keys in topic_lines(path, "actors") if keys.get("id") == "1"]


def check(vosk, mapdir, work):
    trace = os.path.join(work, "actors.txt")
    if failed(replay(vosk, work, WALK, "walk", ["--trace", "actors", trace])):
        return 1
    frames = sum(n for n, _ in WALK)
    floors, walls, puddles, _ = collision(mapdir)

    steps = read_trace(trace)
    faults = []
    if len(steps) < frames - 60:
        faults.append(("trace", "only %d traced steps of player 1 in %d frames" % (len(steps), frames)))
    travelled, lowest, blocked, wet = 0.0, 0.0, 0, 0
    for i, (frame, (x, y, z), ground, water) in enumerate(steps):
        h = floor_height(floors, x, z)
        if h is None:
            faults.append(("floor", "frame %d: (%.2f, %.2f, %.2f) stands over no floor face" % (frame, x, y, z)))
        elif ground and abs(y - h) > HEIGHT_TOLERANCE:
            faults.append(("height", "frame %d: grounded at y %.2f, the floor is at %.2f" % (frame, y, h)))
        elif not ground and y > h + HEIGHT_TOLERANCE:
            faults.append(("height", "frame %d: y %.2f is below the floor at %.2f" % (frame, y, h)))
        over_puddle = floor_height(puddles, x, z) is not None
        if ground and over_puddle != (water == 1):
            faults.append(("water", "frame %d: water=%d at (%.2f, %.2f)" % (frame, water, x, z)))
        wet += water
        lowest = min(lowest, y)
        if i == 0:
            continue
        px, py, pz = steps[i - 1][1]
        d = ((x - px) ** 2 + (z - pz) ** 2) ** 0.5
        travelled += d
        for lift in (4.5, 1.0):  # the body's centre and the knees
            p, q = (px, py - lift, pz), (x, y - lift, z)
            if any(crosses(p, q, t) for t in walls):
                faults.append(("wall", "frame %d: the step (%.2f, %.2f) -> (%.2f, %.2f) crosses a TH_WALL face" %
                               (frame, px, pz, x, z)))
                break
        steering = all(held_at(WALK, f) for f in range(frame - 2, frame + 1))
        if steering and d < 0.05:
            blocked += 1
    # The walk must have been a walk: far, up the slope, into walls, through water.
    if travelled < 1200:
        faults.append(("walk", "player 1 walked only %.1f units" % travelled))
    if lowest > -5:
        faults.append(("walk", "player 1 never climbed the slope (highest y %.2f)" % lowest))
    if blocked < 60:
        faults.append(("walk", "player 1 stood against a wall for only %d steps" % blocked))
    if wet == 0:
        faults.append(("walk", "player 1 never had wet feet"))
    print("%d steps, %.1f units walked, highest y %.2f, %d steps blocked, %d wet" %
          (len(steps), travelled, lowest, blocked, wet))
    kinds = {}
    for kind, fault in faults:
        kinds.setdefault(kind, []).append(fault)
    for same in kinds.values():  # the first few of each kind
        for fault in same[:5]:
            print(fault)
        if len(same) > 5:
            print("... and %d more like it" % (len(same) - 5))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(in_scratch(__doc__, "walk", check))
