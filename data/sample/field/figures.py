#!/usr/bin/env python3
"""Writes the sample disc's figures as glTF 2.0 files (standard library only).

    figures.py OUTDIR

sin_00.gltf   the hero: a jointed box figure, skinned to a biped skeleton whose
              nodes carry the names the actor and player code look up, with its
              motion cycles as animations "sin000" .. "sin080";
sui_00.gltf   the companion of id 2: the same figure in its own colour, with
              motions "sui000" .. "sui038", numbered as the hero's (its slot
              tables name these);
ken_00.gltf   the sword (its blade runs 70 units from the node, away from the grip);
karikari_00.gltf  the placeholder model that stands in for missing ones;
kke_00_00.gltf  the small sword-fighting enemy kke: the same figure with its
              boxes textured by "kke_00_00.png" (a striped 16 x 16 picture,
              made paletted for the disc, beside "kke_00_01.png"), with the
              182 shared motions "kke000" .. "kke181", the ones its motion map
              plays cycling as the hero's like poses, its combo motions
              (kke030 on) a lunging thrust each; "kke_01_00.act" and
              "kke_01_01.act" recolour the two pictures for colour index 1;
kmo_00_00.gltf  the kmo on the same skeleton, its boxes textured by
              "kmo_00_00.png" (its two texture pairs are made from the two kmo
              pictures), with "kmo_01_00.act" and "kmo_01_01.act";
ozi_00.gltf .. ozi_04.gltf  the five looks of the townsperson group "ozi", each
              in a body colour of its own, on the hero's skeleton with the face
              bones, the two hair chains, and eye, face and hair materials,
              with the group's 18 motions "ozi000" .. "ozi017" (17 the idle);
brd_00.gltf   the ambient bird: a small box bird with head, wings and tail on a
              skeleton of its own, with its eight motions "brd000" .. "brd007"
              (1 a peck, 2 the idle, 7 the startled flap).

The files are y-up, as modelling tools write them; the skeleton itself is
z-up below "ROOTNODE", which turns it upright, so that the root bone "Bip01"
moves in x and y over the ground and in z for height. The figure faces +z in
the file; the importer's half turn about x makes that -z, where the game's
actors look at yaw 0, so every figure stands at a plain scale. Some bones
carry the frames the game's code assumes of them: the upper spine's, the
neck's and the head's x up and y forward (the look-at's axes), each hair
bone's x along its chain (the hair step lays the bones that way). The same
input gives the same bytes.
"""

import base64
import json
import math
import os
import struct
import sys
import zlib

HERO_COLOUR = (1.0, 0.5, 0.0, 1.0)   # no other sample model uses it
MOTIONS = 81                          # sin000 .. sin080: every index of the built-in motion table
COMPANION_COLOUR = (0.1, 0.45, 0.95, 1.0)  # nor this
COMPANION_MOTIONS = 39                # sui000 .. sui038
KKE_MOTIONS = 182                     # kke000 .. kke181

# Motion indices of the paths the player's movement states play (the
# built-in table maps their motion slots to these numbers).
IDLE = (17, 28)          # combat idle (slot 0) and sheathed idle (slot 28)
WALK = (2, 1)            # walk with the sword (slot 1) and sheathed (slot 36)
RUN = (15, 14)           # run (slot 2) and sheathed (slot 37)
STOP = (30, 29, 19)      # stop with the sword (slot 3), sheathed (38), unarmed (13)
FALL = (16,)             # fall (slot 26)
LAND = (26, 25)          # landing with the sword (slot 22) and sheathed (41)

# The companion's motions by the hero pose each plays: its lists are made in
# the hero's order, so motion n is the hero's motion n.
COMPANION_POSES = {m: m for m in range(COMPANION_MOTIONS)}

# The kke motions its maps name, by the hero pose each plays: idle and guard
# (14, 21), run (13), walk and guard walk (3, 22), stops (16, 17), the jump
# (24) and the landing (25).
KKE_POSES = {14: 17, 21: 17, 13: 15, 3: 2, 22: 2, 16: 30, 17: 30, 24: 16, 25: 26}
# Its combo motions (30 on: the chains' steps) are one lunging thrust each.
KKE_COMBO = 30
KKE_STRIKE = 1000  # a pose number of no hero group

# The thrust's course: the guard, the wind-up, the blade's full reach held
# through the phases where the attack table opens the windows (0.2 to 0.31),
# the follow-through and the guard again. It lunges a step on, so the blade
# reaches the hero from the slot it keeps (13 to 15 away).
KKE_STRIKE_LENGTH = 0.9
KKE_STRIKE_PHASES = (0.0, 0.14, 0.2, 0.31, 0.45, 1.0)
KKE_STRIKE_KEYS = [  # (bone, axis, angle at each phase)
    ("Bip01 R UpperArm", (1, 0, 0), (-35, -20, -90, -90, -60, -35)),
    ("Bip01 R ForeArm", (1, 0, 0), (-30, -110, 0, 0, -15, -30)),
    ("Bip01 R Hand", (1, 0, 0), (0, 0, -80, -80, -40, 0)),
    ("Bip01 Spine", (1, 0, 0), (0, -10, 25, 25, 12, 0)),
    ("Bip01 L Thigh", (1, 0, 0), (0, 5, -35, -35, -15, 0)),
    ("Bip01 R Thigh", (1, 0, 0), (0, -5, 20, 20, 8, 0)),
]
KKE_LUNGE = (0.0, 8.0, -45.0, -45.0, -25.0, 0.0)  # the root along the skeleton's y (ahead is -y)
KKE_SINK = (0.0, 3.0, 10.0, 10.0, 5.0, 0.0)

# The skeleton in its own z-up frame (facing -y, the figure's left at +x):
# name, parent, offset from the parent, and the box drawn on the bone as
# (centre, size), or None.
BONES = [
    ("ROOTNODE", None, (0, 0, 0), None),
    ("Bip01", "ROOTNODE", (0, 0, 95), None),
    ("Bip01 Footstep", "Bip01", (0, 0, -95), None),
    ("Bip01 Pelvis", "Bip01", (0, 0, 0), ((0, 0, -2), (30, 18, 14))),
    ("Bip01 Spine", "Bip01 Pelvis", (0, 0, 6), ((0, 0, 9), (27, 15, 18))),
    ("Bip01 Spine1", "Bip01 Spine", (0, 0, 18), ((0, 0, 12), (34, 18, 26))),
    ("Bip01 Neck", "Bip01 Spine1", (0, 0, 26), ((0, 0, 3), (8, 8, 8))),
    ("Bip01 Head", "Bip01 Neck", (0, 0, 6), ((0, 0, 11), (19, 21, 22))),
    ("Bip01 HeadNub", "Bip01 Head", (0, 0, 24), None),
    ("Bip01 L Clavicle", "Bip01 Spine1", (3, 0, 22), ((6, 0, 0), (12, 8, 7))),
    ("Bip01 L UpperArm", "Bip01 L Clavicle", (13, 0, 0), ((0, 0, -12), (9, 9, 26))),
    ("Bip01 L ForeArm", "Bip01 L UpperArm", (0, 0, -26), ((0, 0, -11), (8, 8, 23))),
    ("Bip01 L Hand", "Bip01 L ForeArm", (0, 0, -24), ((0, 0, -5), (8, 5, 11))),
    ("tate", "Bip01 L ForeArm", (5, 0, -12), None),
    ("Bip01 R Clavicle", "Bip01 Spine1", (-3, 0, 22), ((-6, 0, 0), (12, 8, 7))),
    ("Bip01 R UpperArm", "Bip01 R Clavicle", (-13, 0, 0), ((0, 0, -12), (9, 9, 26))),
    ("Bip01 R ForeArm", "Bip01 R UpperArm", (0, 0, -26), ((0, 0, -11), (8, 8, 23))),
    ("Bip01 R Hand", "Bip01 R ForeArm", (0, 0, -24), ((0, 0, -5), (8, 5, 11))),
    ("ken", "Bip01 R Hand", (0, -2, -8), None),
    ("ken2", "Bip01 L Hand", (0, -2, -8), None),
    ("Bip01 L Thigh", "Bip01 Pelvis", (9, 0, -5), ((0, 0, -20), (14, 14, 40))),
    ("Bip01 L Calf", "Bip01 L Thigh", (0, 0, -42), ((0, 0, -19), (11, 11, 38))),
    ("Bip01 L Foot", "Bip01 L Calf", (0, 0, -42), ((0, -5, -3), (11, 24, 6))),
    ("Bip01 L Toe0", "Bip01 L Foot", (0, -14, -4), None),
    ("Bip01 R Thigh", "Bip01 Pelvis", (-9, 0, -5), ((0, 0, -20), (14, 14, 40))),
    ("Bip01 R Calf", "Bip01 R Thigh", (0, 0, -42), ((0, 0, -19), (11, 11, 38))),
    ("Bip01 R Foot", "Bip01 R Calf", (0, 0, -42), ((0, -5, -3), (11, 24, 6))),
    ("Bip01 R Toe0", "Bip01 R Foot", (0, -14, -4), None),
]
# The face bones and the two hair chains of the figures with faces, and the
# materials their boxes use.
FACE_BONES = [
    ("F_ago", "Bip01 Head", (0, -8, 4), ((0, -2, 0), (8, 3, 3))),
    ("F_kuti_C_ue", "Bip01 Head", (0, -10, 7), ((0, 0, 0), (3, 1, 1))),
    ("F_kuti_C_sita", "Bip01 Head", (0, -10, 5), ((0, 0, 0), (3, 1, 1))),
    ("F_kuti_L_ue", "Bip01 Head", (2, -10, 7), None),
    ("F_kuti_L_sita", "Bip01 Head", (2, -10, 5), None),
    ("F_kuti_R_ue", "Bip01 Head", (-2, -10, 7), None),
    ("F_kuti_R_sita", "Bip01 Head", (-2, -10, 5), None),
    ("F_eye", "Bip01 Head", (0, -11, 13), ((0, 0, 0), (12, 1, 3))),
]
# The two hair chains hang behind the head, below the cap on the head nub, a
# strand box on each bone; the bones are as far apart as the hair step keeps
# the chain's points (1.3 at the actors' scale of 0.1).
HAIR_SEGMENT = 13
HAIR_BONES = [(("Bip ponny_%s%d" % (side, j)), ("Bip01 Head" if j == 1 else "Bip ponny_%s%d" % (side, j - 1)),
               ((3 if side == "A" else -3, 11.5, 14) if j == 1 else (0, 0, -HAIR_SEGMENT)),
               ((0, 0, -HAIR_SEGMENT / 2), (3, 2, HAIR_SEGMENT)))
              for side in "AB" for j in range(1, 5)]
HAIR_CAP = ("Bip01 HeadNub", "Bip01 Head", (0, 0, 24), ((0, 2, -2), (21, 23, 5)))
TOWN_COLOURS = [(0.20, 0.60, 1.00, 1.0), (0.30, 0.85, 0.35, 1.0), (0.85, 0.20, 0.30, 1.0),
                (0.95, 0.90, 0.20, 1.0), (0.55, 0.35, 0.90, 1.0)]
EYE_COLOUR = (0.05, 0.05, 0.30, 1.0)    # "Material0003", the eye material the face code looks for
FACE_COLOUR = (0.95, 0.75, 0.60, 1.0)
HAIR_COLOUR = (0.35, 0.20, 0.05, 1.0)
TOWN_MOTIONS = 18

# ROOTNODE turns the z-up skeleton into the file's y-up space: -90 degrees about x.
ROOT_ROTATION = (-math.sqrt(0.5), 0.0, 0.0, math.sqrt(0.5))

# The tables above are all in the skeleton's own axes. These bones' frames are
# turned from those axes (about the skeleton's y, which the import keeps):
# the upper spine's, the neck's and the head's x to the skeleton's up (the
# look-at turns the head in the upper spine's frame, so the three agree), the
# hair bones' x to its down. Bones not named keep the skeleton's axes.
UP_FRAME = (0.0, -math.sqrt(0.5), 0.0, math.sqrt(0.5))
BONE_FRAMES = {"Bip01 Spine1": UP_FRAME, "Bip01 Neck": UP_FRAME, "Bip01 Head": UP_FRAME}
BONE_FRAMES.update({"Bip ponny_%s%d" % (side, j): (0.0, math.sqrt(0.5), 0.0, math.sqrt(0.5))
                    for side in "AB" for j in range(1, 5)})


# -- small vector and matrix helpers (matrices as 16 floats, column-major) --

def mat_identity():
    return [1.0, 0, 0, 0, 0, 1.0, 0, 0, 0, 0, 1.0, 0, 0, 0, 0, 1.0]


def mat_mul(a, b):
    r = [0.0] * 16
    for c in range(4):
        for i in range(4):
            r[c * 4 + i] = sum(a[k * 4 + i] * b[c * 4 + k] for k in range(4))
    return r


def mat_trs(t, q):
    x, y, z, w = q
    m = [1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0,
         2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0,
         2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0,
         t[0], t[1], t[2], 1]
    return [float(v) for v in m]


def mat_inverse_rigid(m):
    """Inverse of a rotation-and-translation matrix."""
    r = [m[0], m[4], m[8], 0, m[1], m[5], m[9], 0, m[2], m[6], m[10], 0, 0, 0, 0, 1.0]
    t = (m[12], m[13], m[14])
    for i in range(3):
        r[12 + i] = -(r[i] * t[0] + r[4 + i] * t[1] + r[8 + i] * t[2])
    return r


def apply(m, p):
    return tuple(m[i] * p[0] + m[4 + i] * p[1] + m[8 + i] * p[2] + m[12 + i] for i in range(3))


def rotate(m, v):
    return tuple(m[i] * v[0] + m[4 + i] * v[1] + m[8 + i] * v[2] for i in range(3))


def quat_axis(axis, degrees):
    a = math.radians(degrees) / 2
    s = math.sin(a)
    return (axis[0] * s, axis[1] * s, axis[2] * s, math.cos(a))


def quat_conj(q):
    return (-q[0], -q[1], -q[2], q[3])


def quat_rotate(q, v):
    r = quat_mul(quat_mul(q, (v[0], v[1], v[2], 0.0)), quat_conj(q))
    return r[:3]


def quat_mul(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return (aw * bx + ax * bw + ay * bz - az * by, aw * by - ax * bz + ay * bw + az * bx,
            aw * bz + ax * by - ay * bx + az * bw, aw * bw - ax * bx - ay * by - az * bz)


def tidy(v):
    """Rounded so the text stays short; -0 written as 0."""
    r = round(v, 6)
    return 0.0 if r == 0 else r


# -- glTF building --

class Gltf:
    def __init__(self):
        self.data = bytearray()
        self.doc = {"asset": {"version": "2.0", "generator": "vosk figures.py"}, "scene": 0,
                    "scenes": [{"nodes": []}], "nodes": [], "meshes": [], "materials": [],
                    "buffers": [], "bufferViews": [], "accessors": []}

    def accessor(self, kind, values, target=None, minmax=False):
        """values: a list of tuples (or floats for SCALAR) of 32-bit floats."""
        width = {"SCALAR": 1, "VEC2": 2, "VEC3": 3, "VEC4": 4, "MAT4": 16}[kind]
        while len(self.data) % 4:
            self.data.append(0)
        offset = len(self.data)
        flat = []
        for v in values:
            flat.extend([v] if width == 1 else v)
        self.data.extend(struct.pack("<%df" % len(flat), *flat))
        view = {"buffer": 0, "byteOffset": offset, "byteLength": len(flat) * 4}
        if target:
            view["target"] = target
        self.doc["bufferViews"].append(view)
        acc = {"bufferView": len(self.doc["bufferViews"]) - 1, "componentType": 5126, "count": len(values),
               "type": kind}
        if minmax:
            cols = list(zip(*values)) if width > 1 else [values]
            acc["min"] = [tidy(min(c)) for c in cols]
            acc["max"] = [tidy(max(c)) for c in cols]
        self.doc["accessors"].append(acc)
        return len(self.doc["accessors"]) - 1

    def indices(self, values):
        while len(self.data) % 4:
            self.data.append(0)
        offset = len(self.data)
        self.data.extend(struct.pack("<%dH" % len(values), *values))
        self.doc["bufferViews"].append({"buffer": 0, "byteOffset": offset, "byteLength": len(values) * 2,
                                        "target": 34963})
        self.doc["accessors"].append({"bufferView": len(self.doc["bufferViews"]) - 1, "componentType": 5123,
                                      "count": len(values), "type": "SCALAR"})
        return len(self.doc["accessors"]) - 1

    def ubytes(self, values):
        """VEC4 of unsigned bytes (joint indices)."""
        while len(self.data) % 4:
            self.data.append(0)
        offset = len(self.data)
        for v in values:
            self.data.extend(struct.pack("<4B", *v))
        self.doc["bufferViews"].append({"buffer": 0, "byteOffset": offset, "byteLength": len(values) * 4,
                                        "target": 34962})
        self.doc["accessors"].append({"bufferView": len(self.doc["bufferViews"]) - 1, "componentType": 5121,
                                      "count": len(values), "type": "VEC4"})
        return len(self.doc["accessors"]) - 1

    def material(self, name, colour, picture=None):
        pbr = {"baseColorFactor": [tidy(c) for c in colour], "metallicFactor": 0.0, "roughnessFactor": 1.0}
        if picture:
            self.doc.setdefault("images", []).append({"uri": picture})
            self.doc.setdefault("textures", []).append({"source": len(self.doc["images"]) - 1})
            pbr["baseColorTexture"] = {"index": len(self.doc["textures"]) - 1}
        self.doc["materials"].append({"name": name, "pbrMetallicRoughness": pbr})
        return len(self.doc["materials"]) - 1

    def node(self, node, root=False):
        self.doc["nodes"].append(node)
        if root:
            self.doc["scenes"][0]["nodes"].append(len(self.doc["nodes"]) - 1)
        return len(self.doc["nodes"]) - 1

    def text(self):
        self.doc["buffers"] = [{"byteLength": len(self.data), "uri": "data:application/octet-stream;base64," +
                                base64.b64encode(bytes(self.data)).decode("ascii")}]
        return json.dumps(self.doc, indent=1, separators=(",", ": ")) + "\n"


def box_faces(centre, size):
    """24 vertices and 36 indices of a box, faces wound counter-clockwise from outside."""
    cx, cy, cz = centre
    hx, hy, hz = size[0] / 2, size[1] / 2, size[2] / 2
    positions, normals, tris = [], [], []
    for axis in range(3):
        for sign in (-1, 1):
            n = [0, 0, 0]
            n[axis] = sign
            u, v = [(1, 2), (2, 0), (0, 1)][axis]
            base = len(positions)
            for a, b in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
                p = [0, 0, 0]
                p[axis] = sign
                p[u], p[v] = a, b
                positions.append((cx + p[0] * hx, cy + p[1] * hy, cz + p[2] * hz))
                normals.append(tuple(n))
            # (u, v, n) is right-handed, so this order winds about +n; flip for -n.
            quad = [0, 1, 2, 0, 2, 3] if sign > 0 else [0, 2, 1, 0, 3, 2]
            tris.extend(base + i for i in quad)
    return positions, normals, tris


def mesh_of(g, parts, name):
    """A mesh of boxes: parts = [(material, centre, size)] in the node's space."""
    prims = []
    for material, centre, size in parts:
        p, n, t = box_faces(centre, size)
        prims.append({"attributes": {"POSITION": g.accessor("VEC3", p, 34962, minmax=True),
                                     "NORMAL": g.accessor("VEC3", n, 34962)},
                      "indices": g.indices(t), "material": material})
    g.doc["meshes"].append({"name": name, "primitives": prims})
    return len(g.doc["meshes"]) - 1


# -- the hero --

def hero_pose(number, phase):
    """Rotations (quaternions about the bones' own axes) and the root's height for
    motion `number` at phase 0..1."""
    s = math.sin(2 * math.pi * phase)
    c = math.cos(2 * math.pi * phase)
    x = (1, 0, 0)
    y = (0, 1, 0)
    turn = {}
    height = 95.0

    def swing(name, degrees, axis=x):
        turn[name] = quat_mul(turn.get(name, (0, 0, 0, 1)), quat_axis(axis, degrees))

    def dip(pose, sink):
        """A pose reached once at mid-motion, on a half sine; the root's height."""
        k = math.sin(math.pi * phase)
        for name, degrees in pose:
            swing(name, degrees * k)
        return 95.0 - sink * k

    if number in IDLE:
        swing("Bip01 Spine1", 2.0 * s)
        swing("Bip01 Head", -1.5 * s)
        swing("Bip01 L UpperArm", -4 - 2 * s, y)
        swing("Bip01 R UpperArm", 4 + 2 * s, y)
    elif number in WALK or number in RUN:
        run = number in RUN
        legs, knees, arms = (45, 70, 40) if run else (25, 35, 18)
        # Negative turns about x swing a hanging limb forward (towards -y).
        swing("Bip01 L Thigh", -legs * s)
        swing("Bip01 R Thigh", legs * s)
        swing("Bip01 L Calf", knees * (1 - math.cos(2 * math.pi * phase + 1.2)) / 2)
        swing("Bip01 R Calf", knees * (1 - math.cos(2 * math.pi * phase + 1.2 + math.pi)) / 2)
        swing("Bip01 L UpperArm", arms * s)
        swing("Bip01 R UpperArm", -arms * s)
        swing("Bip01 L ForeArm", -(25 if run else 10))
        swing("Bip01 R ForeArm", -(25 if run else 10))
        swing("Bip01 Spine", 12 if run else 3)
        height = 95.0 + (2.5 if run else 1.2) * math.cos(4 * math.pi * phase)
    elif number in STOP:
        height = dip((("Bip01 Spine", -10), ("Bip01 L Thigh", -22), ("Bip01 R Thigh", 12),
                      ("Bip01 R Calf", 20), ("Bip01 L UpperArm", -15), ("Bip01 R UpperArm", -15)), 4)
    elif number in FALL:
        swing("Bip01 L UpperArm", -110 - 10 * s, y)
        swing("Bip01 R UpperArm", 110 + 10 * s, y)
        swing("Bip01 L Thigh", -30 + 8 * s)
        swing("Bip01 R Thigh", -15 - 8 * s)
        swing("Bip01 L Calf", 45)
        swing("Bip01 R Calf", 30)
    elif number in LAND:
        height = dip((("Bip01 L Thigh", -55), ("Bip01 R Thigh", -55), ("Bip01 L Calf", 95), ("Bip01 R Calf", 95),
                      ("Bip01 L Foot", -40), ("Bip01 R Foot", -40), ("Bip01 Spine", 20)), 22)
    return turn, height


def kke_pose(number, phase):
    """The kke's thrust, or the hero's pose of that number; the root as (y, height)."""
    if number != KKE_STRIKE:
        return hero_pose(number, phase)
    key = KKE_STRIKE_PHASES.index(phase)
    turn = {}
    for bone, axis, angles in KKE_STRIKE_KEYS:
        turn[bone] = quat_axis(axis, angles[key])
    return turn, (KKE_LUNGE[key], 95.0 - KKE_SINK[key])


def kke_timing(number):
    return (KKE_STRIKE_LENGTH, KKE_STRIKE_PHASES) if number == KKE_STRIKE else None


def motion_length(number):
    if number in IDLE:
        return 2.0
    if number in WALK:
        return 1.0
    if number in RUN:
        return 0.6
    if number in STOP or number in FALL:
        return 0.5
    if number in LAND:
        return 0.6
    return 1.0


def hero(path, code="sin", colour=HERO_COLOUR, bones=BONES, numbers=range(MOTIONS), root_rotation=ROOT_ROTATION,
         picture=None, pose=None, moving=None, names=None, timing=None):
    """A figure on the skeleton: bones with boxes, skinned; one animation per
    entry of numbers (the hero's pose of that number, or pose's), named code +
    index (or names[index]); root_rotation stands the skeleton up (and may turn
    it); moving(n) says which numbers move (the hero's movement groups by
    default); timing(n) gives a number's length and key phases instead."""
    pose = pose or hero_pose
    g = Gltf()
    body = g.material(code + "_body", colour, picture)
    materials = {"body": body}
    faced = any(b[0].startswith("F_") for b in bones)  # the townspeople's
    if faced:
        materials["F_eye"] = g.material("Material0003", EYE_COLOUR)
        materials["F_"] = g.material(code + "_face", FACE_COLOUR)
        materials["Bip ponny"] = g.material(code + "_hair", HAIR_COLOUR)

    def material_of(name):
        for key in ("F_eye", "F_", "Bip ponny"):
            if key in materials and name.startswith(key):
                return materials[key]
        if name == HAIR_CAP[0] and faced:
            return materials["Bip ponny"]
        return body

    def frame(name):
        return BONE_FRAMES.get(name, (0.0, 0.0, 0.0, 1.0))

    def local_turn(name, parent, turn):
        """A turn in the skeleton's axes as the node's rotation in its parent's frame."""
        return quat_mul(quat_conj(frame(parent)), quat_mul(turn, frame(name)))

    index = {}
    world = {}    # the nodes' own frames: the skin binds to these
    placed = {}   # the same places in the skeleton's axes: the boxes are drawn in these
    for name, parent, offset, _ in bones:
        node = {"name": name}
        if parent is None:
            node["rotation"] = [tidy(v) for v in root_rotation]
            world[name] = placed[name] = mat_trs((0, 0, 0), root_rotation)
        else:
            rotation = local_turn(name, parent, (0, 0, 0, 1))
            node["translation"] = [tidy(v) for v in quat_rotate(quat_conj(frame(parent)), offset)]
            if name in BONE_FRAMES or parent in BONE_FRAMES:
                node["rotation"] = [tidy(v) for v in rotation]
            placed[name] = mat_mul(placed[parent], mat_trs(offset, (0, 0, 0, 1)))
            world[name] = mat_mul(placed[name], mat_trs((0, 0, 0), frame(name)))
        index[name] = g.node(node, root=parent is None)
        if parent is not None:
            g.doc["nodes"][index[parent]].setdefault("children", []).append(index[name])

    # The skin: every bone that carries a box, its box placed at the bind pose.
    joints = [name for name, _, _, box in bones if box]
    # One primitive per material, each with the vertices of its own boxes.
    parts = {}
    for j, name in enumerate(joints):
        box = next(b for n, _, _, b in bones if n == name)
        p, n, t = box_faces(box[0], box[1])
        positions, normals, joint_ids, weights, tris, uvs = parts.setdefault(material_of(name),
                                                                             ([], [], [], [], [], []))
        base = len(positions)
        uvs += [(0.0, 0.0), (1.0, 0.0), (1.0, 1.0), (0.0, 1.0)] * (len(p) // 4)
        positions += [tuple(tidy(v) for v in apply(placed[name], q)) for q in p]
        normals += [tuple(tidy(v) for v in rotate(placed[name], q)) for q in n]
        joint_ids += [(j, 0, 0, 0)] * len(p)
        weights += [(1.0, 0.0, 0.0, 0.0)] * len(p)
        tris += [base + i for i in t]
    prims = []
    for m, (positions, normals, joint_ids, weights, tris, uvs) in sorted(parts.items()):
        attributes = {"POSITION": g.accessor("VEC3", positions, 34962, minmax=True),
                      "NORMAL": g.accessor("VEC3", normals, 34962),
                      "JOINTS_0": g.ubytes(joint_ids),
                      "WEIGHTS_0": g.accessor("VEC4", weights, 34962)}
        if picture:
            attributes["TEXCOORD_0"] = g.accessor("VEC2", uvs, 34962)
        prims.append({"attributes": attributes, "indices": g.indices(tris), "material": m})
    g.doc["meshes"].append({"name": code + "_body", "primitives": prims})
    inverse = [tuple(tidy(v) for v in mat_inverse_rigid(world[name])) for name in joints]
    g.doc["skins"] = [{"name": code, "joints": [index[n] for n in joints],
                       "inverseBindMatrices": g.accessor("MAT4", inverse), "skeleton": index["ROOTNODE"]}]
    g.node({"name": "body", "mesh": 0, "skin": 0}, root=True)

    # Every animation moves the same tracks: all bones, the root's translation too.
    animations = []
    for motion, number in enumerate(numbers):
        timed = timing(number) if timing else None
        if timed:
            length, phases = timed
        else:
            length = motion_length(number)
            moves = moving(number) if moving else any(number in g for g in (IDLE, WALK, RUN, STOP, FALL, LAND))
            keys = 9 if moves else 2
            phases = [k / (keys - 1) for k in range(keys)]
        times = [tidy(length * p) for p in phases]
        poses = [pose(number, p) for p in phases]
        samplers, channels = [], []
        time_acc = g.accessor("SCALAR", times, minmax=True)
        ends_acc = None
        for name, parent, offset, _ in bones:
            if parent is None:
                values = [quat_mul(root_rotation, pose[0].get(name, (0, 0, 0, 1))) for pose in poses]
            else:
                values = [local_turn(name, parent, pose[0].get(name, (0, 0, 0, 1))) for pose in poses]
            values = [tuple(tidy(v) for v in q) for q in values]
            keys_acc = time_acc
            if timed and len(values) > 2 and all(v == values[0] for v in values):
                # A bone that holds still needs only its two ends: the motions stay small.
                if ends_acc is None:
                    ends_acc = g.accessor("SCALAR", [times[0], times[-1]], minmax=True)
                keys_acc, values = ends_acc, [values[0], values[-1]]
            samplers.append({"input": keys_acc, "output": g.accessor("VEC4", values), "interpolation": "LINEAR"})
            channels.append({"sampler": len(samplers) - 1, "target": {"node": index[name], "path": "rotation"}})
        # A pose's root is its height, or (y, height) for one that moves on.
        root = [(0.0, tidy(pose[1][0]), tidy(pose[1][1])) if isinstance(pose[1], tuple) else (0.0, 0.0, tidy(pose[1]))
                for pose in poses]
        samplers.append({"input": time_acc, "output": g.accessor("VEC3", root), "interpolation": "LINEAR"})
        channels.append({"sampler": len(samplers) - 1, "target": {"node": index["Bip01"], "path": "translation"}})
        name = names[motion] if names else "%s%03d" % (code, motion)
        animations.append({"name": name, "samplers": samplers, "channels": channels})
    g.doc["animations"] = animations
    write(path, g.text())


# The bird in the skeleton's z-up frame, facing -y; its sizes are ten times
# the world's, as every figure is drawn at scale 0.1.
BIRD_COLOUR = (0.45, 0.33, 0.22, 1.0)
BIRD_HEIGHT = 16.0
BIRD_BONES = [
    ("ROOTNODE", None, (0, 0, 0), None),
    ("Bip01", "ROOTNODE", (0, 0, BIRD_HEIGHT), ((0, 0, 0), (12, 22, 12))),
    ("brd_head", "Bip01", (0, -11, 8), ((0, -2, 3), (8, 9, 8))),
    ("brd_beak", "brd_head", (0, -7, 3), ((0, -2, 0), (2.5, 4, 2.5))),
    ("brd_wing_l", "Bip01", (7, 1, 3), ((1, 0, 0), (2, 16, 8))),
    ("brd_wing_r", "Bip01", (-7, 1, 3), ((-1, 0, 0), (2, 16, 8))),
    ("brd_tail", "Bip01", (0, 11, 2), ((0, 4, 0), (8, 8, 2))),
    ("brd_legs", "Bip01", (0, 0, -6), ((0, 0, -4), (5, 3, 8))),
]
BIRD_MOTIONS = 8


def bird_pose(number, phase):
    """The peck (1) dips the head, the idle (2) bobs it, the startled flap (7)
    beats the wings and lifts the body; the rest stand still."""
    s = math.sin(2 * math.pi * phase)
    turn = {}
    height = BIRD_HEIGHT
    if number == 1:
        turn["brd_head"] = quat_axis((1, 0, 0), -55 * math.sin(math.pi * phase))
    elif number == 2:
        turn["brd_head"] = quat_axis((1, 0, 0), -8 * s)
    elif number == 7:
        turn["brd_wing_l"] = quat_axis((0, 1, 0), 60 * s)
        turn["brd_wing_r"] = quat_axis((0, 1, 0), -60 * s)
        height += 6 * math.sin(math.pi * phase)
    return turn, height


def bird(path):
    hero(path, "brd", BIRD_COLOUR, BIRD_BONES, range(BIRD_MOTIONS), pose=bird_pose,
         moving=lambda n: n in (1, 2, 7))


# The element beast: a four-legged body with two ribbon chains from its arms
# and two from its tail (the ribbons the boss streams), 43 motions.
BANKOU_COLOUR = (0.85, 0.82, 0.70, 1.0)
BANKOU_HEIGHT = 60.0
BANKOU_MOTIONS = 43


def bankou_bones():
    bones = [
        ("ROOTNODE", None, (0, 0, 0), None),
        ("Bip01", "ROOTNODE", (0, 0, BANKOU_HEIGHT), ((0, 0, 0), (50, 90, 40))),
        ("Bip01 Head", "Bip01", (0, -55, 25), ((0, -10, 0), (30, 34, 28))),
        ("Bip01 L UpperArm", "Bip01", (22, -30, -5), ((0, 0, -15), (12, 12, 30))),
        ("Bip01 R UpperArm", "Bip01", (-22, -30, -5), ((0, 0, -15), (12, 12, 30))),
        ("Bip01 L Hand", "Bip01 L UpperArm", (0, 0, -30), ((0, -4, -8), (12, 16, 16))),
        ("Bip01 R Hand", "Bip01 R UpperArm", (0, 0, -30), ((0, -4, -8), (12, 16, 16))),
        ("Bip01 L Calf", "Bip01", (20, 35, -15), ((0, 0, -12), (12, 12, 26))),
        ("Bip01 R Calf", "Bip01", (-20, 35, -15), ((0, 0, -12), (12, 12, 26))),
        ("Bip01 L Foot", "Bip01 L Calf", (0, 0, -28), ((0, -4, -6), (12, 18, 12))),
        ("Bip01 R Foot", "Bip01 R Calf", (0, 0, -28), ((0, -4, -6), (12, 18, 12))),
        ("Bip01 Tail1", "Bip01", (0, 48, 5), ((0, 8, 0), (10, 18, 10))),
    ]
    chains = [("A", "Bip01 R UpperArm", 8, (-6, 6, 0)), ("B", "Bip01 L UpperArm", 8, (6, 6, 0)),
              ("C", "Bip01 Tail1", 7, (-3, 8, 0)), ("D", "Bip01 Tail1", 7, (3, 8, 0))]
    for letter, parent, count, step in chains:
        for j in range(1, count + 1):
            bones.append(("Bip ponny %s%d" % (letter, j), parent if j == 1 else "Bip ponny %s%d" % (letter, j - 1),
                          step, ((0, 0, 0), (3, 6, 3))))
    return bones


def bankou_pose(number, phase):
    """The idle (7) breathes, the roars (6, 36) lift the head, the bite (3)
    dips it; the rest stand still."""
    s = math.sin(2 * math.pi * phase)
    turn = {}
    height = BANKOU_HEIGHT
    if number == 7:
        height += 1.5 * s
    elif number in (6, 36):
        turn["Bip01 Head"] = quat_axis((1, 0, 0), 30 * math.sin(math.pi * phase))
    elif number == 3:
        turn["Bip01 Head"] = quat_axis((1, 0, 0), -35 * math.sin(math.pi * phase))
    return turn, height


def bankou(path):
    hero(path, "ban", BANKOU_COLOUR, bankou_bones(), range(BANKOU_MOTIONS), pose=bankou_pose,
         moving=lambda n: n in (3, 6, 7, 36))


def sword(path):
    g = Gltf()
    blade = g.material("ken_blade", (0.78, 0.80, 0.86, 1.0))
    grip = g.material("ken_grip", (0.30, 0.18, 0.10, 1.0))
    mesh = mesh_of(g, [(blade, (0, 36, 0), (3.2, 68, 0.8)), (grip, (0, 1, 0), (14, 2, 3)),
                       (grip, (0, -7, 0), (2.6, 14, 2.6))], "ken_00")
    g.node({"name": "ken_00", "mesh": mesh}, root=True)
    write(path, g.text())


def placeholder(path):
    g = Gltf()
    grey = g.material("karikari", (0.75, 0.25, 0.75, 1.0))
    mesh = mesh_of(g, [(grey, (0, 10, 0), (20, 20, 20)), (grey, (0, 24, 0), (8, 8, 8))], "karikari_00")
    g.node({"name": "karikari_00", "mesh": mesh}, root=True)
    write(path, g.text())


def png(path, width, height, pixel):
    """An RGB PNG of pixel(x, y) -> (r, g, b)."""
    rows = b"".join(b"\0" + bytes(c for x in range(width) for c in pixel(x, y)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    head = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(rows, 9)) +
                chunk(b"IEND", b""))


def act(path, colour):
    """A colour table of 256 entries, every one the colour (r, g, b bytes)."""
    with open(path, "wb") as f:
        f.write(bytes(colour) * 256)


IDENTITY = (0.0, 0.0, 0.0, 1.0)


def rigid(path, code, colour, nodes, motions, pose=None, lengths=None):
    """nodes: [(name, parent, offset, [(centre, size)])]; pose(m, name) gives
    (start rotation, end rotation, end translation offset) or None."""
    g = Gltf()
    body = g.material(code + "_body", colour)
    index = {}
    for name, parent, offset, boxes in nodes:
        node = {"name": name, "translation": [tidy(v) for v in offset]}
        if boxes:
            node["mesh"] = mesh_of(g, [(body, c, s) for c, s in boxes], name + "_mesh")
        index[name] = g.node(node, root=parent is None)
        if parent is not None:
            g.doc["nodes"][index[parent]].setdefault("children", []).append(index[name])
    animations = []
    for m in range(motions):
        length = (lengths or {}).get(m, 0.5)
        times = g.accessor("SCALAR", [0.0, length], minmax=True)
        samplers, channels = [], []
        for name, _, offset, _ in nodes:
            a, b, move = (pose(m, name) if pose else None) or (IDENTITY, IDENTITY, (0, 0, 0))
            rot = g.accessor("VEC4", [tuple(a), tuple(b)])
            samplers.append({"input": times, "output": rot, "interpolation": "LINEAR"})
            channels.append({"sampler": len(samplers) - 1, "target": {"node": index[name], "path": "rotation"}})
            end = tuple(tidy(o + d) for o, d in zip(offset, move))
            pos = g.accessor("VEC3", [tuple(tidy(v) for v in offset), end])
            samplers.append({"input": times, "output": pos, "interpolation": "LINEAR"})
            channels.append({"sampler": len(samplers) - 1, "target": {"node": index[name], "path": "translation"}})
        animations.append({"name": "%s%03d" % (code, m), "samplers": samplers, "channels": channels})
    g.doc["animations"] = animations
    write(path, g.text())


def write(path, text):
    with open(path, "w", newline="\n") as f:
        f.write(text)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: figures.py OUTDIR")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    hero(os.path.join(out, "sin_00.gltf"))
    still = 0  # a hero number in no group: two keys, no movement
    hero(os.path.join(out, "sui_00.gltf"), "sui", COMPANION_COLOUR,
         numbers=[COMPANION_POSES.get(m, still) for m in range(COMPANION_MOTIONS)])
    # Stripes of two greys: a colour table recolours them whole.
    png(os.path.join(out, "kke_00_00.png"), 16, 16, lambda x, y: (200, 200, 200) if (y // 4) % 2 else (120, 120, 120))
    png(os.path.join(out, "kke_00_01.png"), 16, 16, lambda x, y: (90, 90, 90))
    act(os.path.join(out, "kke_01_00.act"), (150, 60, 40))
    act(os.path.join(out, "kke_01_01.act"), (60, 40, 30))
    hero(os.path.join(out, "kke_00_00.gltf"), "kke", (1.0, 1.0, 1.0, 1.0),
         numbers=[KKE_STRIKE if m >= KKE_COMBO else KKE_POSES.get(m, still) for m in range(KKE_MOTIONS)],
         picture="kke_00_00.png", pose=kke_pose, timing=kke_timing)
    # The kmo plays the kke's shared motions: its file carries only a still one.
    png(os.path.join(out, "kmo_00_00.png"), 16, 16, lambda x, y: (200, 200, 200) if (x // 4) % 2 else (120, 120, 120))
    png(os.path.join(out, "kmo_00_01.png"), 16, 16, lambda x, y: (90, 90, 90))
    act(os.path.join(out, "kmo_01_00.act"), (60, 120, 50))
    act(os.path.join(out, "kmo_01_01.act"), (40, 70, 30))
    hero(os.path.join(out, "kmo_00_00.gltf"), "kmo", (1.0, 1.0, 1.0, 1.0), numbers=[still], picture="kmo_00_00.png")
    sword(os.path.join(out, "ken_00.gltf"))
    placeholder(os.path.join(out, "karikari_00.gltf"))
    # A townsperson's motions are the hero's first ones: it stands in 17, his idle.
    town = list(range(TOWN_MOTIONS))
    for look, colour in enumerate(TOWN_COLOURS):
        bones = [HAIR_CAP if b[0] == HAIR_CAP[0] else b for b in BONES] + FACE_BONES + HAIR_BONES
        hero(os.path.join(out, "ozi_%02d.gltf" % look), "ozi", colour, bones, town)
    bird(os.path.join(out, "brd_00.gltf"))
    bankou(os.path.join(out, "ban_00.gltf"))


if __name__ == "__main__":
    main()
