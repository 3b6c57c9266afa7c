#!/usr/bin/env python3
"""vosktool reads every pack file of the sample's maps 10, 29 and 71 and the
resident pack's gimmicks, and the maps' collisions answer where their
generators put floors, walls and exits.

    sample_maps.py VOSKTOOL PACKS GIMMICKS_PY

PACKS is the build's folder of pack folders (build/data/packs); GIMMICKS_PY
lists the gimmick files (`gimmicks.py --list`). Every .vtr must give `model
info` with a node and triangles, every .vtc its names (`collision probe`; a
gimmick's also its top under a point above it); then the table of rays below
(`collision query`).
Exits 0 when all holds, 1 with the faults named.
"""

import os
import filecmp
import re
import subprocess
import sys
import tempfile

BOX = re.compile(r"^box (\S+) (\S+) (\S+) (\S+) (\S+) (\S+)$", re.M)

# pack, collision file, ray origin and direction, attribute hit, distance.
RAYS = (
    # Map 10: the floor under its entry, the exit at the end of the path.
    ("m010", "main_map.vtc", (0, -20, 0), (0, 1, 0), "TH_GROUND", 20.0),
    ("m010", "main_map.vtc", (0, -5, -300), (0, 0, -1), "TH_MAPCHANGE", 70.0),
    ("m010", "main_map.vtc", (0, -5, 0), (1, 0, 0), "TH_WALL", 120.0),
    # Map 29: the floor at 19.11, the door south of the ring, the exit
    # beyond it, the hall's north wall; the pillars' ring 206 from home.
    ("m029", "main_map.vtc", (0, -20, 0), (0, 1, 0), "TH_GROUND", 39.11),
    ("m029", "ck3_door.vtc", (0, 10, 0), (0, 0, 1), "TH_WALL", 87.0),
    ("m029", "main_map.vtc", (0, 5, 100), (0, 0, 1), "TH_MAPCHANGE", 20.0),
    ("m029", "main_map.vtc", (0, 5, 0), (0, 0, -1), "TH_WALL", 420.0),
    ("m029", "ban_mainx.vtc", (0, 10, -150), (0, 0, 1), "TH_WALL", 206.0),
    ("m029", "ban_mainx.vtc", (0, 10, -150), (-1, 0, 0), "TH_WALL", 206.0),
    # Map 71: the stage under the entry, its rim.
    ("m071", "main_map.vtc", (0, -20, 0), (0, 1, 0), "TH_GROUND", 20.0),
    ("m071", "main_map.vtc", (0, -5, 0), (1, 0, 0), "TH_WALL", 120.0),
)


def tool(vosktool, *args):
    done = subprocess.run([vosktool] + [str(a) for a in args], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          timeout=120)
    return done.returncode, done.stdout.decode(errors="replace")


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: sample_maps.py VOSKTOOL PACKS FIELD")
    vosktool, packs, field = sys.argv[1:]
    gimmicks = os.path.join(field, "gimmicks.py")
    listed = subprocess.run([sys.executable, gimmicks, "--list"], stdout=subprocess.PIPE, check=True)
    files = []
    for pack in ("m010", "m029", "m071"):
        files += [os.path.join(packs, pack, f) for f in sorted(os.listdir(os.path.join(packs, pack)))
                  if f.endswith((".vtr", ".vtc"))]
    for name in listed.stdout.decode().split():
        base = re.sub(r"\.(obj|gltf)$", "", name)
        if name.endswith(".hit.obj"):
            files.append(os.path.join(packs, "joutyu01_usa", base[:-len(".hit")] + ".vtc"))
        elif name.endswith((".obj", ".gltf")):
            files.append(os.path.join(packs, "joutyu01_usa", base + ".vtr"))
    faults = []
    models = hits = 0
    for path in files:
        if path.endswith(".vtr"):
            status, out = tool(vosktool, "model", "info", path)
            if status != 0 or "node 0 " not in out or re.search(r"^triangles [1-9]", out, re.M) is None:
                faults.append("model info %s (%d): %s" % (path, status, out.strip()[-300:]))
            models += 1
            continue
        # A collision: its names, and for a gimmick (standing on the origin)
        # its top under a point above it.
        gimmick = os.sep + "joutyu01_usa" + os.sep in path
        status, out = tool(vosktool, "collision", "probe", path, 0, -50 if gimmick else 0, 0)
        if status != 0 or not out.startswith("name 0 ") or (gimmick and not out.split("\n")[1].startswith("ground -")):
            faults.append("collision probe %s (%d): %s" % (path, status, out.strip()[-300:]))
        hits += 1
    for pack, name, o, d, want, t in RAYS:
        status, out = tool(vosktool, "collision", "query", os.path.join(packs, pack, name), "ray", *(o + d))
        parts = out.split()
        if status != 0 or len(parts) != 6 or parts[0] != "hit" or parts[5] != want or abs(float(parts[1]) - t) > 1.0:
            faults.append("%s %s ray %s %s: %s (want %s at %g)" % (pack, name, o, d, out.strip(), want, t))
    with tempfile.TemporaryDirectory() as work:
        for generator in ("map10", "map29", "map71", "gimmicks"):
            runs = [os.path.join(work, generator + run) for run in "ab"]
            for out in runs:
                subprocess.run([sys.executable, os.path.join(field, generator + ".py"), out], check=True)
            names = sorted(os.listdir(runs[0]))
            _, differ, errors = filecmp.cmpfiles(runs[0], runs[1], names, shallow=False)
            if not names or differ or errors or names != sorted(os.listdir(runs[1])):
                faults.append("%s.py wrote different files on two runs: %s" % (generator, differ + errors))
    if faults:
        print("\n".join(faults))
        return 1
    print("%d models and %d collisions read, %d rays answered" % (models, hits, len(RAYS)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
