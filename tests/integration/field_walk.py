#!/usr/bin/env python3
"""The walks of the sample disc, replayed headless and checked from outside.

    field_walk.py CASE VOSK VOSKTOOL WALKS MAPDIR IMAGE FOLDER FILES PACKS WORKDIR

WALKS holds the key files the build makes from data/sample/walks/*.txt, MAPDIR
map 0's committed collision source, IMAGE and FOLDER the sample disc as an
image and as a folder, FILES and PACKS the disc's archive tree and map 0's
unpacked pack (for a disc made without the map's collision). CASE is one of:

  road          the notices, the title's New Game and the road walk on map 0:
                the process switches, the spawn at entry 0, the bird beside
                the road never startled, the spawn point never fired,
                screenshots (the
                hero near the centre, the background colour, probes that move
                with the camera), a save on the way that `vosktool save dump`
                decodes at the traced position, and a load that puts the hero
                back there with the saved play time
  slope         around the entry and up the slope under --map 0: y follows
                the collision, no step crosses a wall, the barrier stops it
  puddle-shade  the water flag over the puddle, the shade over the shadow
                area with the brightness falling to 0.2, the closed doors hold
  mapchange     onto the map-change patch: the field ends with exit code 1 on
                the patch and the game flow starts the notices again
  spawn         to map 0's spawn placement: one point line a step, the point
                fires when the hero comes within its radius, the unbuilt kind
                logs once; the map-change walk makes no spawn
  event-wall    the sample's files with a wall put up by the opening event
                east of the entry: the hero walking east stops at it
  event-props   the opening event shows the event sword on a townsperson
                and throws the item from its hand: the sword stays, the item
                leaves beside it, blinks and goes off
  determinism   three replays over the image and three over the folder give
                the same trace, frame hash and screenshots
  no-collision  a disc whose map pack lacks main_map.vtc: one message, the
                hero keeps its height, the run ends normally
  talk          the talk window in English: the road's greeting fully typed
                and a town facility's first line, each framed 480 x 80 at
                (0, 190), its letters set off clearly from the fill around
                them
  player        the real player's trace (`--trace player`): spawn at entry 0
                with yaw -0.70, state 102 then 103, the walking speed ramp;
                skipped (exit 77) while the game has no such trace

Exits 0 when all holds, 1 with the faults named, 77 when skipped.
"""

import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mapcollision import collision, crosses, floor_height, read_obj, triangles  # noqa: E402

ENTRY = (70.57, -0.16, 526.71)
ENTRY_YAW = -0.70
BACKGROUND = (186, 214, 255)  # map 0's clear colour (0.73, 0.84, 1.0)
WIDTH, HEIGHT = 480, 272
SKIP = 77

# The road: frames of its key file (data/sample/walks/road.txt).
ROAD_FRAMES = 1500
ROAD_SAVE_AT = 1040  # the hero stands from about 1030 to 1099
ROAD_SHOTS = (700, 1000, 1060, 1090, 1130)


class Run:
    """One run of vosk in a folder of its own."""

    def __init__(self, work, name):
        self.dir = os.path.join(work, name)
        os.makedirs(os.path.join(self.dir, "host"), exist_ok=True)
        os.makedirs(os.path.join(self.dir, "ms"), exist_ok=True)
        self.trace = os.path.join(self.dir, "trace.txt")
        self.proc = None

    def start(self, vosk, frames, topics, extra):
        cmd = [vosk, "--headless", "--frames", str(frames), "--host", os.path.join(self.dir, "host"),
               "--trace", topics, self.trace] + extra
        self.proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        return self

    def wait(self):
        self.out, _ = self.proc.communicate()
        self.status = self.proc.returncode
        return self

    def lines(self, topic):
        """(frame, {key: value}) of the trace lines of one topic."""
        out = []
        if not os.path.exists(self.trace):
            return out
        with open(self.trace) as f:
            for line in f:
                part = line.split()
                if len(part) >= 3 and part[1] == topic:
                    out.append((int(part[0]), dict(kv.split("=", 1) for kv in part[2:] if "=" in kv)))
        return out

    def hash(self):
        m = re.search(r"frame hash: ([0-9a-f]+)", self.out)
        return m.group(1) if m else None

    def shots(self):
        """The screenshots in frame order."""
        host = os.path.join(self.dir, "host")
        return [os.path.join(host, n) for n in sorted(os.listdir(host)) if n.endswith(".bmp")]


def run(vosk, work, name, frames, topics, extra):
    return Run(work, name).start(vosk, frames, topics, extra).wait()


def bmp(path):
    """A pixel reader of a 24-bit bottom-up BMP: (x, y) -> (r, g, b)."""
    with open(path, "rb") as f:
        data = f.read()
    offset = struct.unpack("<I", data[10:14])[0]
    width, height, _, bits = struct.unpack("<iiHH", data[18:30])
    if (width, height, bits) != (WIDTH, HEIGHT, 24):
        raise ValueError("%s: %dx%d at %d bits" % (path, width, height, bits))

    def pixel(x, y):
        i = offset + (HEIGHT - 1 - y) * WIDTH * 3 + x * 3
        return (data[i + 2], data[i + 1], data[i])

    return pixel


def orange(c):
    """The hero's figure: red ahead of green, next to no blue."""
    r, g, b = c
    return r >= 60 and 0.3 * r <= g <= 0.7 * r and b <= 40


PROBES = [(x, y) for x in range(4, WIDTH, 8) for y in range(4, HEIGHT, 8)]


def position(keys):
    return tuple(float(a) for a in keys["pos"].split(","))


def by_frame(lines, key="id", value="1"):
    return {f: k for f, k in lines if k.get(key) == value}


def failed(r, what=""):
    """The report of a run of vosk that ended with an error."""
    return report(["vosk failed (%d)%s:\n%s" % (r.status, what, r.out)])


def actor_steps(r):
    """Player 1's actors trace of a run, frame by frame."""
    return sorted(by_frame(r.lines("actors")).items())


def switches(r):
    return [(f, int(k["switch"])) for f, k in r.lines("process") if "switch" in k]


def report(faults, summary=None):
    if summary:
        print(summary)
    for fault in faults[:30]:
        print(fault)
    if len(faults) > 30:
        print("... and %d more" % (len(faults) - 30))
    return 1 if faults else 0


def save_dump(vosktool, ms, slot):
    data = os.path.join(ms, "PSP", "SAVEDATA", "QTUA52732%d" % slot, "DATA.BIN")
    if not os.path.exists(data):
        return None, "no save in slot %d (%s)" % (slot, data)
    dump = subprocess.run([vosktool, "save", "dump", data], capture_output=True, text=True)
    if dump.returncode != 0:
        return None, "vosktool save dump failed (%d): %s" % (dump.returncode, dump.stdout + dump.stderr)
    return dict(line.split("=", 1) for line in dump.stdout.splitlines() if "=" in line), None


def check_road(a, work):
    vosk, vosktool, walks = a["vosk"], a["vosktool"], a["walks"]
    shots = ",".join(str(f) for f in ROAD_SHOTS)
    r = Run(work, "road")
    r.start(vosk, ROAD_FRAMES, "process,actors,save,camera,enemies,spawns",
            ["--replay", os.path.join(walks, "road.keys"), "--save-at", "%d:1" % ROAD_SAVE_AT,
             "--ms", os.path.join(r.dir, "ms"), "--screenshot-at", shots]).wait()
    faults = []
    if r.status != 0:
        return failed(r)

    # The road: the notices, the title and New Game's field host; the
    # map-change patch then leads on to map 10 in the same field host.
    ids = [i for _, i in switches(r)]
    want = [18, 19, 4, 30]
    it = iter(ids)
    if not all(any(i == w for i in it) for w in want):
        faults.append("process switches %s do not run %s in that order" % (ids, want))
    exits = [(f, int(k["exit"])) for f, k in r.lines("process") if "exit" in k]
    if not any(code == 19 for _, code in exits):
        faults.append("the title never left with New Game's code 19: %s" % exits)

    hero = by_frame(r.lines("actors"))
    if not hero:
        return report(faults + ["no actors line of player 1"])
    first = min(hero)
    p, yaw = position(hero[first]), float(hero[first]["yaw"])
    if max(abs(p[i] - ENTRY[i]) for i in range(3)) > 0.05 or abs(yaw - ENTRY_YAW) > 0.01:
        faults.append("player 1 spawns at %s yaw %.3f, not at entry 0 %s yaw %.2f" % (p, yaw, ENTRY, ENTRY_YAW))
    if position(hero[max(hero)]) == p:
        faults.append("player 1 never walked")

    # The bird stands beside the road, never startled; the spawn point far
    # from the road never fires.
    birds = [k for _, k in r.lines("enemies") if k.get("kind") == "0x00"]
    if not birds or any(math.hypot(position(k)[0] - BIRD[0], position(k)[2] - BIRD[1]) > 0.5 for k in birds):
        faults.append("no bird standing at %s: %s" % (BIRD, birds[:1]))
    if any(k["state"] == "3" for k in birds):
        faults.append("the bird was startled on the road")
    if r.lines("spawns") or any(k["state"] != "1" for _, k in r.lines("enemies") if "point" in k):
        faults.append("the spawn point fired on the road")

    # The save: made at the stand, decoded by the save reader at the traced position.
    results = [(f, int(k["result"])) for f, k in r.lines("save") if "result" in k]
    if not results or results[0][1] != -1:
        faults.append("the save did not succeed: %s" % results)
    else:
        saved, why = save_dump(vosktool, os.path.join(r.dir, "ms"), 1)
        if why:
            faults.append(why)
        else:
            at = results[0][0]
            here = position(hero[max(f for f in hero if f <= at)])
            there = tuple(float(v) for v in saved.get("holder.player", "nan,nan,nan").split(","))
            if max(abs(here[i] - there[i]) for i in range(3)) > 0.01:
                faults.append("the save holds the hero at %s; the trace has %s at frame %d" % (there, here, at))
            if saved.get("map") != "0" or int(saved.get("play_time", "0")) <= 0:
                faults.append("the save names map %s with play time %s" % (saved.get("map"), saved.get("play_time")))
            faults += check_load(a, work, r, there, int(saved.get("play_time", "0")))

    faults += check_road_shots(r, hero)
    return report(faults, "road: switches %s, %d hero steps" % (ids, len(hero)))


def check_load(a, work, saving, there, play_time):
    """Loading slot 1 puts the hero where it was saved; a second save carries the play time on."""
    faults = []
    ms = os.path.join(saving.dir, "ms")
    r = Run(work, "load")
    r.start(a["vosk"], 200, "process,actors,save", ["--ms", ms, "--load-slot", "1", "--save-at", "150:2"]).wait()
    if r.status != 0:
        return ["loading: vosk failed (%d):\n%s" % (r.status, r.out)]
    loads = [int(k["load"]) for _, k in r.lines("save") if "load" in k]
    if loads != [-1]:
        faults.append("loading slot 1 gave %s" % loads)
    hero = by_frame(r.lines("actors"))
    if not hero:
        return faults + ["loading: no actors line of player 1"]
    p = position(hero[min(hero)])
    if max(abs(p[i] - there[i]) for i in range(3)) > 0.01:
        faults.append("loaded, player 1 stands at %s, saved at %s" % (p, there))
    again, why = save_dump(a["vosktool"], ms, 2)
    if why:
        faults.append("saving again after the load: " + why)
    else:
        later = int(again.get("play_time", "0"))
        # The play time goes on from the saved one, by at most this run's frames.
        if not play_time < later <= play_time + 200:
            faults.append("play time %d after the load, saved %d" % (later, play_time))
    return faults


def check_road_shots(r, hero):
    faults = []
    shots = r.shots()
    if len(shots) != len(ROAD_SHOTS):
        return ["%d screenshots for the %d frames asked" % (len(shots), len(ROAD_SHOTS))]
    pictures = dict(zip(ROAD_SHOTS, (bmp(s) for s in shots)))
    # On the field: the hero near the centre, the background colour at the top
    # between the HUD's two windows.
    for frame in ROAD_SHOTS[1:]:
        pixel = pictures[frame]
        figure = sum(1 for x in range(200, 280, 2) for y in range(100, 230, 2) if orange(pixel(x, y)))
        if figure < 40:
            faults.append("frame %d: only %d pixels of the hero's colour near the centre" % (frame, figure))
        if pixel(240, 5) != BACKGROUND:
            faults.append("frame %d: %s at the top, not the background %s" % (frame, pixel(240, 5), BACKGROUND))
    if any(orange(pictures[ROAD_SHOTS[0]](x, y)) for x in range(200, 280, 4) for y in range(100, 230, 4)):
        faults.append("frame %d: the title shows the hero's colour" % ROAD_SHOTS[0])
    # Fixed probes change when the camera trace says the view moved, and stay
    # when it stood still.
    views = {f: [float(v) for v in k["eye"].split(",") + k["at"].split(",")] for f, k in r.lines("camera")}
    compared = 0
    for f0, f1 in zip(ROAD_SHOTS[1:], ROAD_SHOTS[2:]):
        # A screenshot at frame F shows the frame drawn after logic step F - 1.
        v0, v1 = views.get(f0 - 1), views.get(f1 - 1)
        if not v0 or not v1:
            continue  # the farewell's event holds the camera
        moved = max(abs(a - b) for a, b in zip(v0, v1))
        compared += moved > 5.0
        changed = sum(1 for p in PROBES if pictures[f0](*p) != pictures[f1](*p))
        if moved > 5.0 and changed < len(PROBES) * 3 // 100:
            faults.append("frames %d and %d: the view moved %.1f but only %d of %d probes changed" %
                          (f0, f1, moved, changed, len(PROBES)))
        if moved < 0.01 and changed:
            faults.append("frames %d and %d: the view stood still but %d probes changed" % (f0, f1, changed))
    if compared == 0:
        faults.append("no two field screenshots between which the camera moved")
    return faults


def walk_map0(a, work, walk, frames):
    r = run(a["vosk"], work, walk, frames, "process,actors",
            ["--map", "0", "--replay", os.path.join(a["walks"], walk + ".keys")])
    return r


def check_on_collision(steps, floors, walls):
    """Faults of a walk against map 0's collision: floors under every step, no wall crossed."""
    faults = []
    for i, (frame, keys) in enumerate(steps):
        x, y, z = position(keys)
        h = floor_height(floors, x, z)
        if h is None:
            faults.append("frame %d: (%.2f, %.2f, %.2f) stands over no floor" % (frame, x, y, z))
        elif keys["ground"] == "1" and abs(y - h) > 0.5:
            faults.append("frame %d: grounded at y %.2f, the floor is at %.2f" % (frame, y, h))
        elif y > h + 0.5:
            faults.append("frame %d: y %.2f is below the floor at %.2f" % (frame, y, h))
        if i == 0:
            continue
        px, py, pz = position(steps[i - 1][1])
        for lift in (4.5, 1.0):
            if any(crosses((px, py - lift, pz), (x, y - lift, z), t) for t in walls):
                faults.append("frame %d: the step (%.2f, %.2f) -> (%.2f, %.2f) crosses a wall" % (frame, px, pz, x, z))
                break
    return faults


def check_slope(a, work):
    r = walk_map0(a, work, "slope", 620)
    if r.status != 0:
        return failed(r)
    floors, walls, _, _ = collision(a["mapdir"])
    steps = actor_steps(r)
    faults = []
    if [i for _, i in switches(r)] != [16]:
        faults.append("process switches %s, not the map view's 16 alone" % switches(r))
    faults += check_on_collision(steps, floors, walls)
    ys = [position(k)[1] for _, k in steps]
    xs = [position(k)[0] for _, k in steps]
    # Up the slope (y grows downward) to the barrier at x -60, and back down.
    if min(ys) > -7.0:
        faults.append("player 1 never climbed the slope: highest y %.2f" % min(ys))
    if min(xs) < -56.0 or min(xs) > -50.0:
        faults.append("player 1 went west to x %.2f; the barrier stands at -58" % min(xs))
    if abs(ys[-1] - ENTRY[1]) > 0.05:
        faults.append("player 1 ends at y %.2f, not back on the flat at %.2f" % (ys[-1], ENTRY[1]))
    return report(faults, "slope: %d steps, highest y %.2f, west to x %.2f" % (len(steps), min(ys), min(xs)))


def check_puddle_shade(a, work):
    r = walk_map0(a, work, "puddle-shade", 800)
    if r.status != 0:
        return failed(r)
    floors, walls, puddles, shadows = collision(a["mapdir"])
    steps = actor_steps(r)
    faults = check_on_collision(steps, floors, walls)
    wet = shaded = 0
    darkest = 1.0
    for frame, keys in steps:
        x, _, z = position(keys)
        over_puddle = floor_height(puddles, x, z) is not None
        over_shadow = floor_height(shadows, x, z) is not None
        if keys["ground"] == "1" and over_puddle != (keys["water"] == "1"):
            faults.append("frame %d: water=%s at (%.2f, %.2f)" % (frame, keys["water"], x, z))
        if over_shadow != (keys["shade"] == "1"):
            faults.append("frame %d: shade=%s at (%.2f, %.2f)" % (frame, keys["shade"], x, z))
        wet += keys["water"] == "1"
        shaded += keys["shade"] == "1"
        if "bright" in keys:
            darkest = min(darkest, float(keys["bright"]))
        # The gate's doors are closed: nobody reaches the alcove behind them.
        if z < 275.0:
            faults.append("frame %d: player 1 passed the closed doors to z %.2f" % (frame, z))
    if wet < 20 or shaded < 20:
        faults.append("player 1 had wet feet for %d steps and stood in the shade for %d" % (wet, shaded))
    # It falls by 0.04 a step while above 0.2, so it settles just below.
    if not 0.16 <= darkest <= 0.2:
        faults.append("in the shade the brightness fell to %.2f, not to 0.2" % darkest)
    last = position(steps[-1][1])
    if last[2] > 285.0:
        faults.append("player 1 ends at z %.2f, not against the doors at 277" % last[2])
    return report(faults, "puddle-shade: %d steps, %d wet, %d shaded, brightness down to %.2f" %
                  (len(steps), wet, shaded, darkest))


def on_patch(mapdir, x, z):
    for material, corners in read_obj(os.path.join(mapdir, "main_map.obj")):
        if material == "TH_MAPCHANGE" and all(abs(c[1] - ENTRY[1]) < 0.2 for c in corners):
            return floor_height(triangles(corners), x, z) is not None
    return False


def check_mapchange(a, work):
    r = walk_map0(a, work, "mapchange", 700)
    if r.status != 0:
        return failed(r)
    faults = []
    ids = switches(r)
    exits = [(f, int(k["exit"])) for f, k in r.lines("process") if "exit" in k]
    if not exits or exits[0][1] != 1:
        return report(["the field never ended with exit code 1: %s" % exits])
    end = exits[0][0]
    hero = by_frame(r.lines("actors"))
    x, _, z = position(hero[max(f for f in hero if f <= end)])
    # The patch's sides touch it a little before its floor lies under the feet.
    patch = [f for f, k in hero.items() if on_patch(a["mapdir"], position(k)[0], position(k)[2])]
    if patch and min(patch) < end - 1:
        faults.append("player 1 stood on the patch from frame %d, the field ended at %d" % (min(patch), end))
    if not any(on_patch(a["mapdir"], x + dx, z + dz) for dx in (-5, 0, 5) for dz in (-5, 0, 5)):
        faults.append("the field ended at frame %d with player 1 at (%.2f, %.2f), off the patch" % (end, x, z))
    after = [i for f, i in ids if f >= end]
    if after[:1] != [18] or 19 not in after:
        faults.append("after the field's end the switches are %s, not the notices 18 and 19" % after)
    return report(faults, "mapchange: exit at frame %d at (%.2f, %.2f), then switches %s" % (end, x, z, after))


# The bird the sample scenario puts beside the road (data/sample/dvdtest/event.sc1).
BIRD = (40.0, 500.9)

# Map 0's one spawn placement (data/sample/field/est000.txt).
SPAWN_POINT = (305.0, 300.0)
SPAWN_RADIUS = 60.0


def check_spawn(a, work):
    faults = []
    r = run(a["vosk"], work, "spawn", 330, "process,actors,enemies,spawns",
            ["--map", "0", "--replay", os.path.join(a["walks"], "spawn.keys")])
    if r.status != 0:
        return failed(r)
    points = [(f, k) for f, k in r.lines("enemies") if k.get("point") == "0"]
    frames = [f for f, _ in points]
    if not frames or len(set(frames)) != len(frames) or frames != list(range(frames[0], frames[0] + len(frames))):
        faults.append("not one point line a step: frames %s" % frames[:12])
    hero = by_frame(r.lines("actors"))
    near = [f for f in sorted(hero) if math.hypot(position(hero[f])[0] - SPAWN_POINT[0],
                                                  position(hero[f])[2] - SPAWN_POINT[1]) < SPAWN_RADIUS]
    # A point that makes its last enemy goes in the step it fires: its spawns
    # line marks that step.
    fired = sorted([f for f, k in points if k["state"] != "1"] +
                   [f for f, k in r.lines("spawns") if k.get("point") == "0" and "kind" in k])
    if not near:
        faults.append("the hero never came within %g of the placement" % SPAWN_RADIUS)
    elif not fired or not near[0] <= fired[0] <= near[0] + 1:
        faults.append("the point fired at %s, the hero came within range at %d" % (fired[:1], near[0]))
    if any(int(k["spawned"]) != 0 for f, k in points if fired and f < fired[0]):
        faults.append("the point counted a spawn before it fired")
    if r.out.count("kind 0x23 (CTCommonEnemy) is not built yet") > 1:
        faults.append("the unbuilt kind was logged more than once")
    # The road to the map-change patch passes far from the placement.
    m = run(a["vosk"], work, "mapchange-spawns", 700, "enemies,spawns",
            ["--map", "0", "--replay", os.path.join(a["walks"], "mapchange.keys")])
    if m.lines("spawns"):
        faults.append("the map-change walk made spawns lines: %s" % m.lines("spawns")[:3])
    if any(k.get("state") not in (None, "1") for f, k in m.lines("enemies") if "point" in k):
        faults.append("the point left its waiting state on the map-change walk")
    return report(faults, "spawn: the hero within range from frame %s, the point fired at %s" %
                  (near[:1], fired[:1]))


def check_determinism(a, work):
    runs = []
    for disc, path in (("image", a["image"]), ("folder", a["folder"])):
        for i in range(3):
            runs.append(Run(work, "%s-%d" % (disc, i)).start(
                a["vosk"], 320, "process,actors,camera",
                ["--disc", path, "--map", "0", "--replay", os.path.join(a["walks"], "mapchange.keys"),
                 "--screenshot-at", "60,150,222,300"]))
    for r in runs:
        r.wait()
    faults = []
    for r in runs:
        if r.status != 0:
            faults.append("%s: vosk failed (%d):\n%s" % (r.dir, r.status, r.out))
    if faults:
        return report(faults)
    base = runs[0]
    with open(base.trace) as f:
        trace = f.read()
    shots = [open(s, "rb").read() for s in base.shots()]
    if len(shots) != 4 or not base.hash():
        faults.append("the first run left %d screenshots and hash %s" % (len(shots), base.hash()))
    for r in runs[1:]:
        name = os.path.basename(r.dir)
        with open(r.trace) as f:
            if f.read() != trace:
                faults.append("%s: the trace differs from the first run's" % name)
        if r.hash() != base.hash():
            faults.append("%s: frame hash %s, the first run %s" % (name, r.hash(), base.hash()))
        if [open(s, "rb").read() for s in r.shots()] != shots:
            faults.append("%s: the screenshots differ from the first run's" % name)
    return report(faults, "determinism: 6 runs, frame hash %s" % base.hash())


def check_no_collision(a, work):
    """A disc whose map pack lacks main_map.vtc, made from the sample's own files."""
    disc = os.path.join(work, "disc")
    files, pack = os.path.join(work, "files"), os.path.join(work, "m000")
    shutil.copytree(a["files"], files)
    shutil.copytree(os.path.join(a["packs"], "m000"), pack)
    os.remove(os.path.join(pack, "main_map.vtc"))
    os.makedirs(os.path.join(disc, "PSP_GAME", "USRDIR"))
    for cmd in ([a["vosktool"], "package", "build", pack, os.path.join(files, "mapdata", "m000.lzs")],
                [a["vosktool"], "archive", "create", files, os.path.join(disc, "PSP_GAME", "USRDIR", "REZOZIZ.ODO")]):
        made = subprocess.run(cmd, capture_output=True, text=True)
        if made.returncode != 0:
            return report(["%s failed: %s" % (" ".join(cmd), made.stdout + made.stderr)])
    r = run(a["vosk"], work, "run", 400, "process,actors",
            ["--disc", disc, "--map", "0", "--replay", os.path.join(a["walks"], "slope.keys")])
    faults = []
    if r.status != 0:
        return failed(r, " on the disc without the map's collision")
    said = [line for line in r.out.splitlines() if "main_map.vtc" in line]
    if said != ['field: map 0 lacks "main_map.vtc"']:
        faults.append("the run said %s about the missing collision" % said)
    steps = actor_steps(r)
    heights = {round(position(k)[1], 2) for _, k in steps}
    xs = [position(k)[0] for _, k in steps]
    if len(steps) < 300:
        faults.append("only %d steps of player 1" % len(steps))
    if len(heights) != 1 or abs(heights.pop() - ENTRY[1]) > 0.05:
        faults.append("with no ground player 1 did not keep its height: %s" % sorted({position(k)[1] for _, k in steps}))
    if max(xs) - min(xs) < 50:
        faults.append("player 1 hardly walked: x from %.2f to %.2f" % (min(xs), max(xs)))
    return report(faults, "no-collision: %d steps at one height" % len(steps))


# The greeting's last letter shows at frame 926; the window closes at 940.
GREETING_SHOT = 930
FACILITY_SHOT = 240


def gold(c):
    """The waku frame's edge colours: warm and light, far less blue than red."""
    r, g, b = c
    return r >= 200 and g >= 160 and r - b >= 60


def luminance(c):
    return 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]


def check_talk_window(pixel, what, text):
    """Faults of a talk window at the bottom of the screen: its frame's place
    and its letters against the fill in the rectangle text = (x0, y0, x1, y1)."""
    faults = []
    # The frame: 480 x 80 at (0, 190); its pieces may sit a pixel inside.
    # Its height is read at the screen's sides and its width below its top,
    # where the figures of the scene above it (a townsperson in warm
    # colours) do not stand.
    framed = [(x, y) for y in range(150, HEIGHT) for x in range(WIDTH) if gold(pixel(x, y))]
    sides = [y for x, y in framed if x < 8 or x >= WIDTH - 8]
    if not sides:
        return ["%s: no frame at the bottom" % what]
    top, bottom = min(sides), max(sides)
    inside = [x for x, y in framed if y >= top]
    left, right = min(inside), max(inside)
    if left > 1 or right < 478 or top not in (190, 191) or bottom not in (268, 269, 270):
        faults.append("%s: the frame spans (%d, %d)-(%d, %d), not 480 x 80 at (0, 190)" %
                      (what, left, top, right, bottom))
    # The letters: the fill is the rectangle's commonest colour; the text's
    # pixels differ from it clearly and are many.
    x0, y0, x1, y1 = text
    colours = {}
    for y in range(y0, y1):
        for x in range(x0, x1):
            c = pixel(x, y)
            colours[c] = colours.get(c, 0) + 1
    fill, count = max(colours.items(), key=lambda kv: kv[1])
    area = (x1 - x0) * (y1 - y0)
    if count < area // 2:
        faults.append("%s: no fill covers the message's rectangle (commonest colour %s on %d of %d pixels)" %
                      (what, fill, count, area))
    base = luminance(fill)
    clear = sum(k for c, k in colours.items() if abs(luminance(c) - base) >= 80)
    if clear < 300:
        faults.append("%s: only %d pixels of the message's rectangle differ clearly from the fill %s" %
                      (what, clear, fill))
    return faults


def check_talk(a, work):
    vosk = a["vosk"]
    road = Run(work, "greeting").start(vosk, GREETING_SHOT + 1, "process",
                                       ["--replay", os.path.join(a["walks"], "road.keys"),
                                        "--screenshot-at", str(GREETING_SHOT)])
    shop = Run(work, "facility").start(vosk, FACILITY_SHOT + 1, "process",
                                       ["--map", "0", "--facility", "0", "--screenshot-at", str(FACILITY_SHOT)])
    faults = []
    # The page stands at (32, 224) on the road, the facility's 7 pixels higher.
    for r, what, text in ((road, "the greeting", (32, 222, 440, 246)), (shop, "the facility", (17, 200, 440, 236))):
        r.wait()
        if r.status != 0 or len(r.shots()) != 1:
            faults.append("%s: vosk ended with %d and %d screenshots:\n%s" % (what, r.status, len(r.shots()), r.out))
            continue
        faults += check_talk_window(bmp(r.shots()[0]), what, text)
    return report(faults, "talk: the greeting at frame %d, the facility at %d" % (GREETING_SHOT, FACILITY_SHOT))


# The opening event's zone lines, after which the event cases add theirs.
ZONE = "176 0 101 0 527 10\n177 0 10\n"
# From the notices through the title's New Game to the greeting closed.
TO_GREETING = "760-764 START\n820-824 CONFIRM\n940-944 CONFIRM\n"


def event_disc(a, work, lines, walk):
    """A disc of the sample's own files whose opening event runs the lines
    after its zone, and the key file of the walk: (disc, keys) or (None, why)."""
    disc = os.path.join(work, "disc")
    files = os.path.join(work, "files")
    shutil.copytree(a["files"], files)
    script = os.path.join(files, "dvdtest", "event.sc1")
    with open(script) as f:
        text = f.read()
    if ZONE not in text:
        return None, "the sample scenario has no zone line %r to put the scene after" % ZONE
    with open(script, "w") as f:
        f.write(text.replace(ZONE, ZONE + lines, 1))
    keys_text, keys = os.path.join(work, "walk.txt"), os.path.join(work, "walk.keys")
    with open(keys_text, "w") as f:
        f.write(walk)
    os.makedirs(os.path.join(disc, "PSP_GAME", "USRDIR"))
    for cmd in ([a["vosktool"], "keys", "build", keys_text, keys],
                [a["vosktool"], "archive", "create", files, os.path.join(disc, "PSP_GAME", "USRDIR", "REZOZIZ.ODO")]):
        made = subprocess.run(cmd, capture_output=True, text=True)
        if made.returncode != 0:
            return None, "%s failed: %s" % (" ".join(cmd), made.stdout + made.stderr)
    return disc, keys


# A scene's wall across the entry's row, east of the hero (event opcode 253,
# facing west), and a walk east from the greeting.
WALL_X = 85.0
WALL_FRAMES = 1080


def check_event_wall(a, work):
    """The opening event puts up a wall: the hero walking east stops at it
    (without it he passes x 85 by frame 990)."""
    disc, keys = event_disc(a, work, "253 0 %g -0.16 527 0 0\n" % WALL_X, TO_GREETING + "960-1060 RIGHT\n")
    if not disc:
        return report([keys])
    r = run(a["vosk"], work, "run", WALL_FRAMES, "process,actors", ["--disc", disc, "--replay", keys])
    if r.status != 0:
        return failed(r)
    hero = actor_steps(r)
    walked = [position(k)[0] for f, k in hero if f >= 960]
    faults = []
    if not walked:
        return report(["no actors line of player 1 after frame 960"])
    if max(walked) >= WALL_X:
        faults.append("player 1 walked through the wall at x %g: x up to %.2f" % (WALL_X, max(walked)))
    if max(walked) < WALL_X - 6.0:
        faults.append("player 1 stopped at x %.2f, short of the wall at %g" % (max(walked), WALL_X))
    return report(faults, "event-wall: stopped at x %.2f before the wall at %g" % (max(walked), WALL_X))


# A townsperson made beside the road as scene object 1 (opcode 133), and two
# frames later the event sword shown on it (153) and the item model thrown
# from its hand (168).
PROPS_AT = (60.0, 500.0)
PROPS_FRAMES = 1000


def check_event_props(a, work):
    """The opening event's props: the event sword stays on its actor to the
    end of the run; the thrown item leaves beside it, blinks and goes off."""
    scene = "133 1 150 %g -0.16 %g 0\n8 4\n153 1 1\n168 1\n" % PROPS_AT
    disc, keys = event_disc(a, work, scene, TO_GREETING)
    if not disc:
        return report([keys])
    r = run(a["vosk"], work, "run", PROPS_FRAMES, "process,objects", ["--disc", disc, "--replay", keys])
    if r.status != 0:
        return failed(r)
    faults = []
    swords = sorted({f for f, k in r.lines("objects") if k.get("kind") == "sword"})
    thrown = [(f, k) for f, k in r.lines("objects") if k.get("kind") == "thrown"]
    if not swords:
        faults.append("no event sword in the objects trace")
    elif swords != list(range(swords[0], PROPS_FRAMES + 1)):
        faults.append("the event sword is not there every step from frame %d to the end" % swords[0])
    if not thrown:
        return report(faults + ["no thrown item in the objects trace"])
    first, last = thrown[0], thrown[-1]
    x, _, z = position(first[1])
    if math.hypot(x - PROPS_AT[0], z - PROPS_AT[1]) > 5.0:
        faults.append("the item left at (%.2f, %.2f), not beside its actor at %s" % (x, z, PROPS_AT))
    if not any(k["state"] == "2" for _, k in thrown):
        faults.append("the item never came to its ending")
    if last[0] >= PROPS_FRAMES - 5 or last[0] - first[0] > 120:
        faults.append("the item lived from frame %d to %d" % (first[0], last[0]))
    return report(faults, "event-props: sword from frame %s, item from %d to %d" %
                  (swords[:1], first[0], last[0]))


def check_player(a, work):
    """The real player, once the game traces it: the spawn, 102 then 103, the speed ramp."""
    r = run(a["vosk"], work, "player", 300, "process,player",
            ["--map", "0", "--replay", os.path.join(a["walks"], "mapchange.keys")])
    if r.status == 2 and "unknown trace topic" in r.out:
        print("skipped: the game has no player trace yet")
        return SKIP
    if r.status != 0:
        return failed(r)
    # Every line counts: the spawn state and the next can share a frame.
    steps = [(f, k) for f, k in r.lines("player") if k.get("id") == "1"]
    if not steps:
        print("skipped: the player trace is empty (player 1 is not the real player yet)")
        return SKIP
    faults = []
    frame, keys = steps[0]
    p, yaw = position(keys), float(keys["yaw"])
    if max(abs(p[i] - ENTRY[i]) for i in range(3)) > 0.05 or abs(yaw - ENTRY_YAW) > 0.01:
        faults.append("the player spawns at %s yaw %.3f, not at entry 0 yaw -0.70" % (p, yaw))
    states = []
    for _, k in steps:
        if not states or states[-1] != int(k["state"]):
            states.append(int(k["state"]))
    if states[:2] != [102, 103]:
        faults.append("the player's states begin %s, not 102 then 103" % states[:4])
    # The walk holds a full diagonal from frame 41: the ground speed eases
    # toward 1 by 8% a step, so each step's length follows 1 - 0.92^n of the
    # steady stride.
    moving = [(f, position(k)) for f, k in steps if f >= 41 and int(k["state"]) in (104, 105)]
    strides = [math.hypot(q[0] - p0[0], q[2] - p0[2]) for (_, p0), (_, q) in zip(moving, moving[1:])]
    if len(strides) < 60:
        faults.append("only %d walking steps" % len(strides))
    else:
        steady = max(strides[40:60])
        for n, d in enumerate(strides[:30], start=2):
            want = steady * (1 - 0.92 ** n)
            if abs(d - want) > 0.12 * steady:
                faults.append("step %d: stride %.3f, the ramp gives %.3f of the steady %.3f" % (n, d, want, steady))
                break
    return report(faults, "player: states %s" % states[:6])


CASES = {"road": check_road, "slope": check_slope, "puddle-shade": check_puddle_shade, "mapchange": check_mapchange,
         "spawn": check_spawn, "talk": check_talk, "event-wall": check_event_wall, "event-props": check_event_props,
         "determinism": check_determinism, "no-collision": check_no_collision, "player": check_player}
ARGS = ("vosk", "vosktool", "walks", "mapdir", "image", "folder", "files", "packs", "work")


def main():
    if len(sys.argv) != 2 + len(ARGS) or sys.argv[1] not in CASES:
        print(__doc__.strip())
        return 2
    a = dict(zip(ARGS, sys.argv[2:]))
    os.makedirs(a["work"], exist_ok=True)
    work = tempfile.mkdtemp(prefix=sys.argv[1] + "-", dir=a["work"])  # runs at the same time keep apart
    try:
        return CASES[sys.argv[1]](a, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
