#!/usr/bin/env python3
"""Runs the game on map 0 with development drops and checks its objects trace
against the map's committed collision source: every pickup comes to rest on
the ground under it, no drop makes more than 10 pickups, and every pickup that
nobody collects is gone within its resting and fading time.

usage: check-drops.py VOSK DISC COLLISION_OBJ [TABLE@X,Y,Z ...]
"""

import os
import subprocess
import sys
import tempfile

# The walks' reader of the map's collision source.
sys.path.append(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "integration"))
from mapcollision import read_obj, triangles  # noqa: E402

# The surfaces a pickup's ground query sees.
GROUND = {"TH_GROUND", "TH_GRASS", "TH_ROCK", "TH_PUDDLE", "TH_WATER", "TH_WALL", "TH_BOARD", "TH_BRIDGE",
          "TH_INFINITY"}
REST_AND_FADE = 297 + 25
FRAMES = 700


def load_triangles(path):
    return [t for material, corners in read_obj(path) if material in GROUND for t in triangles(corners)]


def heights_at(triangles, x, z):
    """The y of every ground triangle straight above or below (x, z)."""
    out = []
    for a, b, c in triangles:
        d = (b[2] - c[2]) * (a[0] - c[0]) + (c[0] - b[0]) * (a[2] - c[2])
        if abs(d) < 1e-9:
            continue
        l1 = ((b[2] - c[2]) * (x - c[0]) + (c[0] - b[0]) * (z - c[2])) / d
        l2 = ((c[2] - a[2]) * (x - c[0]) + (a[0] - c[0]) * (z - c[2])) / d
        l3 = 1.0 - l1 - l2
        if min(l1, l2, l3) >= -1e-6:
            out.append(l1 * a[1] + l2 * b[1] + l3 * c[1])
    return out


def main():
    vosk, disc, obj = sys.argv[1:4]
    drops = sys.argv[4:] or ["24@100,-10,500", "24@-60,-30,400", "659@200,-15,600", "30@40,-8,320"]
    points = [tuple(float(v) for v in d.split("@")[1].split(",")) for d in drops]
    triangles = load_triangles(obj)
    with tempfile.TemporaryDirectory() as tmp:
        trace = os.path.join(tmp, "objects.txt")
        args = [vosk, "--disc", disc, "--host", tmp, "--headless", "--frames", str(FRAMES), "--map", "0",
                "--trace", "objects", trace]
        for d in drops:
            args += ["--drop", d]
        run = subprocess.run(args, capture_output=True, text=True, timeout=600)
        if run.returncode != 0:
            print("vosk failed:", run.stdout, run.stderr)
            return 1
        lines = open(trace).read().split("\n")
    pickups = {}
    for line in lines:
        parts = line.split()
        if len(parts) < 6 or parts[1] != "objects":
            continue
        frame = int(parts[0])
        keys = dict(p.split("=", 1) for p in parts[2:])
        if keys["kind"] != "pickup":
            continue
        pos = tuple(float(v) for v in keys["pos"].split(","))
        p = pickups.setdefault(int(keys["id"]), {"first": pos, "rest": None, "rest_frame": None, "last": frame})
        p["last"] = frame
        if keys["state"] == "1" and p["rest"] is None:
            p["rest"], p["rest_frame"] = pos, frame
    faults = []
    per_drop = [0] * len(points)
    for pid, p in sorted(pickups.items()):
        fx, _, fz = p["first"]
        nearest = min(range(len(points)), key=lambda i: (points[i][0] - fx) ** 2 + (points[i][2] - fz) ** 2)
        per_drop[nearest] += 1
        if p["rest"] is None:
            faults.append("pickup %d never came to rest" % pid)
            continue
        x, y, z = p["rest"]
        if not any(abs(h - 0.01 - y) < 0.05 for h in heights_at(triangles, x, z)):
            faults.append("pickup %d rests at y %.2f, over ground at %s" % (pid, y, heights_at(triangles, x, z)))
        if p["last"] >= FRAMES - 1:
            faults.append("pickup %d is still there at the end (at rest from step %d)" % (pid, p["rest_frame"]))
        elif p["last"] - p["rest_frame"] > REST_AND_FADE + 2:
            faults.append("pickup %d lasted %d steps after landing" % (pid, p["last"] - p["rest_frame"]))
    for i, n in enumerate(per_drop):
        if n > 10:
            faults.append("drop %s made %d pickups" % (drops[i], n))
    if not pickups:
        faults.append("no pickup was made")
    for f in faults:
        print(f)
    print("%d pickups from %d drops, per drop %s" % (len(pickups), len(drops), per_drop))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
