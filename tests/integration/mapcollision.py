"""Map 0's committed collision source read back as triangles, for the walks'
checks: which floor stands under a point, and whether a step crosses a wall."""

import os
import sys

# The vector steps the map generators build the map with.
sys.path.append(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "sample", "field"))
from mapkit import cross, dot, sub  # noqa: E402,F401

# The pieces of map 0 whose faces the hero meets.
MAP0_PIECES = ("main_map.obj", "ne2_Ltobir.obj", "ne2_Rtobir.obj", "ne2_battle.obj")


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


def collision(mapdir):
    """Map 0's (floors, walls, puddles, shadows) as triangles; a floor faces up."""
    floors, walls, puddles, shadows = [], [], [], []
    for name in MAP0_PIECES:
        for material, corners in read_obj(os.path.join(mapdir, name)):
            n = cross(sub(corners[1], corners[0]), sub(corners[2], corners[0]))
            length = dot(n, n) ** 0.5
            if material == "TH_WALL":
                walls += triangles(corners)
            elif material == "TH_SHADOW":
                shadows += triangles(corners)
            elif material in ("TH_GROUND", "TH_PUDDLE") and length > 0 and n[1] / length <= -0.5:
                floors += triangles(corners)
                if material == "TH_PUDDLE":
                    puddles += triangles(corners)
    return floors, walls, puddles, shadows
