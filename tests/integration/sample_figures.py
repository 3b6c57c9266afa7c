#!/usr/bin/env python3
"""The sample disc's technique motions, effect models and enemy figures, read
back by vosktool.

    sample_figures.py VOSKTOOL FILES PACKS

FILES is the disc's file tree (mapdata/...), PACKS the folders the packs are
built from. Checks with `vosktool package list` that each pack holds the
entries the game looks up in it (the hero's 159 technique motions in the
resident pack's sin_ken.pac, each kind's models, weapons, motions, colour
tables and pictures), and with `vosktool model info` that every model reads
and that the figures carry the nodes the actor code finds by name. Exits 0
when all holds, 1 with the faults named.
"""

import os
import subprocess
import sys


def numbered(prefix, count, first=0):
    return ["%s%03d.vtm" % (prefix, n) for n in range(first, first + count)]


def tables(code, indices, seconds=("00", "01")):
    return ["%s_%02d_%s.act" % (code, i, s) for i in indices for s in seconds]


# Pack file: (entries it must hold, the figures among them).
PACKS = {
    "mapdata/joutyu01_usa.lzs": (["tume.vtr", "denseibeam.vtr", "sin_ken.pac/", "sin_sei_01.vtm", "sin_suz_30.vtm",
                                  "sin_gok_14.vtm", "sin_seiryuu.vtm", "sin_3bankenzyutu_a3.vtm", "sin_upper.vtm"],
                                 []),
    "mapdata/effect.bin": (["tume.vtr", "denseibeam.vtr"], []),  # the effect viewer's package
    "mapdata/char/kke.lzs": (["kke_00_00.vtr", "kke_00_01.vtr", "kke_00_02.vtr", "ken_36.vtr"] +
                             tables("kke", range(5)), ["kke_00_01", "kke_00_02"]),
    "mapdata/char/kmo.lzs": (["kmo_00_00.vtr", "kmo_00_01.vtr", "kmo_00_02.vtr", "ken_34.vtr"] +
                             tables("kmo", range(5)), ["kmo_00_01", "kmo_00_02"]),
    "mapdata/char/smo.lzs": (["smo_00_00.vtr", "ken_34.vtr"], ["smo_00_00"]),
    "mapdata/char/bmo.lzs": (["bmo_00_00.vtr", "ken_34.vtr"], ["bmo_00_00"]),
    "mapdata/char/ksi.lzs": (["ksi_00_00.vtr", "ken_35.vtr"], ["ksi_00_00"]),
    "mapdata/char/suk.lzs": (["suk_00.vtr", "ken_37.vtr"], ["suk_00"]),
    "mapdata/char/yat.lzs": (["yaa_00.vtr", "yab_00.vtr", "ken_38.vtr"] + numbered("yat", 40) +
                             ["yaa_gok_%02d.vtm" % n for n in range(8, 13)], ["yaa_00", "yab_00"]),
    "mapdata/char/kbo.lzs": (["kbo_00_00.vtr", "kbo_00_01.vtr", "kbo_00_02.vtr", "ken_39.vtr", "ken_41.vtr",
                              "ken_42.vtr"] + numbered("kbo", 20) + tables("kbo", range(5)),
                             ["kbo_00_00", "kbo_00_01", "kbo_00_02"]),
    "mapdata/char/kbo_tex.lzs": (["kbo_00_00.gim", "kbo_00_01.gim"], []),
    "mapdata/char/hal.lzs": (["hal_00.vtr", "ken_40.vtr"] + numbered("hal", 16) + tables("hal", range(5), ("00",)),
                             ["hal_00"]),
    "mapdata/char/hal_tex.lzs": (["hal_00_00.gim"], []),
}
TECHNIQUE_MOTIONS = 159  # the 189 slots less the 30 that file another slot's motion again
# Nodes the actors, the common enemy and its hands look up by name.
NODES = ["Bip01", "Bip01 Head", "Bip01 Neck", "Bip01 Spine", "Bip01 Spine1", "Bip01 L Hand", "Bip01 R Hand",
         "Bip01 R ForeArm", "Bip01 L Foot", "Bip01 R Foot", "Bip01 L Calf", "Bip01 R Calf", "ken", "ken2", "tate"]


def tool(vosktool, *args):
    done = subprocess.run([vosktool] + list(args), capture_output=True, text=True)
    return done.returncode, done.stdout + done.stderr


def main():
    if len(sys.argv) != 4:
        print(__doc__.strip())
        return 2
    vosktool, files, packs = sys.argv[1:]
    faults = []
    for pack, (want, figures) in PACKS.items():
        rc, out = tool(vosktool, "package", "list", os.path.join(files, pack))
        if rc != 0:
            faults.append("%s: package list failed: %s" % (pack, out.strip()[-300:]))
            continue
        listed = [line.split()[-1] for line in out.splitlines() if line.split()]
        faults += ["%s lacks %s" % (pack, name) for name in want if name not in listed]
        if "sin_ken.pac/" in want:
            inside = [line for line in out.splitlines() if line.startswith("  ") and line.strip().endswith(".vtm")]
            if len(inside) != TECHNIQUE_MOTIONS:
                faults.append("%s: sin_ken.pac holds %d motions, not %d" % (pack, len(inside), TECHNIQUE_MOTIONS))
        folder = os.path.splitext(os.path.basename(pack))[0]
        for name in want:
            if not name.endswith(".vtr"):
                continue
            rc, info = tool(vosktool, "model", "info", os.path.join(packs, folder, name))
            if rc != 0 or "triangles" not in info:
                faults.append("%s/%s: model info failed: %s" % (folder, name, info.strip()[-300:]))
                continue
            if name[:-4] in figures:
                nodes = {line.split('"')[1] for line in info.splitlines() if line.startswith("node ")}
                faults += ["%s/%s has no node \"%s\"" % (folder, name, n) for n in NODES if n not in nodes]
    for fault in faults:
        print(fault)
    if not faults:
        print("%d packs hold their parts" % len(PACKS))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
