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
import shutil
import struct
import subprocess
import sys
import tempfile

LEFT, DOWN, RIGHT, UP = 0x1, 0x2, 0x4, 0x8

# (frames, buttons): the run, about 2.4 units a step at full speed.
WALK = [(40, 0), (34, UP), (113, RIGHT), (50, UP), (175, LEFT), (188, DOWN), (42, RIGHT), (42, DOWN | RIGHT),
        (30, 0)]

FLOORS = ("TH_GROUND", "TH_PUDDLE")
HEIGHT_TOLERANCE = 0.5


def key_file(walk):
    """The key file: per stream a u32 run count, then {u16 repeat, u16 value} runs."""
    runs = [(frames - 1, buttons) for frames, buttons in walk]
    out = struct.pack("<I", len(runs)) + b"".join(struct.pack("<HH", r, v) for r, v in runs)
    return out + struct.pack("<II", 0, 0)  # empty stick streams


def read_obj(path):
    """Faces as (material, [(x, y, z), ...])."""
    vertices, faces, material = [], [], None
    with open(path) as f:
        for line in f:
            part = line.split()
            if not part:
                continue
            if part[0] == "v":
                vertices.append(tuple(float(a) for a in part[1:4]))
            elif part[0] == "usemtl":
                material = part[1]
            elif part[0] == "f":
                faces.append((material, [vertices[int(c.split("/")[0]) - 1] for c in part[1:]]))
    return faces


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def triangles(corners):
    return [(corners[0], corners[i], corners[i + 1]) for i in range(1, len(corners) - 1)]


def floor_height(tris, x, z):
    """The highest floor (least y, y grows downward) under (x, z), or None."""
    best = None
    for a, b, c in tris:
        # Barycentric coordinates in the x-z plane.
        d = (b[0] - a[0]) * (c[2] - a[2]) - (c[0] - a[0]) * (b[2] - a[2])
        if abs(d) < 1e-9:
            continue
        u = ((x - a[0]) * (c[2] - a[2]) - (c[0] - a[0]) * (z - a[2])) / d
        v = ((b[0] - a[0]) * (z - a[2]) - (x - a[0]) * (b[2] - a[2])) / d
        if u < -1e-6 or v < -1e-6 or u + v > 1 + 1e-6:
            continue
        y = a[1] + u * (b[1] - a[1]) + v * (c[1] - a[1])
        best = y if best is None else min(best, y)
    return best


def crosses(p, q, tri):
    """True when the segment p-q passes through the triangle."""
    a, b, c = tri
    n = cross(sub(b, a), sub(c, a))
    dp, dq = dot(n, sub(p, a)), dot(n, sub(q, a))
    if dp * dq > 0 or dp == dq:
        return False
    t = dp / (dp - dq)
    x = (p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1]), p[2] + t * (q[2] - p[2]))
    for e0, e1 in ((a, b), (b, c), (c, a)):
        if dot(cross(sub(e1, e0), sub(x, e0)), n) < 0:
            return False
    return True


def held_at(walk, frame):
    """The buttons the recording holds in a frame (frames count from 1)."""
    for frames, buttons in walk:
        if frame <= frames:
            return buttons
        frame -= frames
    return 0


def read_trace(path):
    steps = []
    with open(path) as f:
        for line in f:
            part = line.split()
            if len(part) < 3 or part[1] != "actors":
                continue
            keys = dict(kv.split("=", 1) for kv in part[2:])
            if keys.get("id") != "1":
                continue
            pos = tuple(float(a) for a in keys["pos"].split(","))
            steps.append((int(part[0]), pos, int(keys["ground"]), int(keys["water"])))
    return steps


def main():
    if len(sys.argv) != 4:
        print(__doc__.strip())
        return 2
    vosk, mapdir, parent = sys.argv[1:]
    os.makedirs(parent, exist_ok=True)
    work = tempfile.mkdtemp(prefix="walk-", dir=parent)  # runs at the same time keep apart
    try:
        return check(vosk, mapdir, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def check(vosk, mapdir, work):
    keys, trace = os.path.join(work, "walk.keys"), os.path.join(work, "actors.txt")
    with open(keys, "wb") as f:
        f.write(key_file(WALK))
    frames = sum(n for n, _ in WALK)
    run = subprocess.run([vosk, "--headless", "--frames", str(frames), "--host", work, "--map", "0", "--replay", keys,
                          "--trace", "actors", trace], capture_output=True, text=True)
    if run.returncode != 0:
        print("vosk failed (%d):\n%s%s" % (run.returncode, run.stdout, run.stderr))
        return 1

    floors, walls, puddles = [], [], []
    for name in ("main_map.obj", "ne2_Ltobir.obj", "ne2_Rtobir.obj", "ne2_battle.obj"):
        for material, corners in read_obj(os.path.join(mapdir, name)):
            n = cross(sub(corners[1], corners[0]), sub(corners[2], corners[0]))
            length = dot(n, n) ** 0.5
            if material == "TH_WALL":
                walls += triangles(corners)
            elif material in FLOORS and length > 0 and n[1] / length <= -0.5:
                floors += triangles(corners)
                if material == "TH_PUDDLE":
                    puddles += triangles(corners)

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
    sys.exit(main())
