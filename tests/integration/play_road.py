#!/usr/bin/env python3
"""The play road through the sample scenario, from the outside.

    play_road.py VOSK WALKS WORKDIR

Replays WALKS/play.keys (data/sample/walks/play.txt) headless from the title
twice with `--save-answers pick:1` and the traces status, enemies, spawns,
player, hud, objects, save and process, and checks each step of the road in
the trace lines of the first run:

  New Game reaches free play       process field-state=2
  the shop sells                   status money= falls, HP unchanged
  its item is in the pouch         status pouch= gains an item by then
  the pause menu opens and closes  process field-state=3, then 2 again
  the save point's save            save menu-save=1
  the chest opens                  objects kind=chest state=1
  its item is picked up            objects kind=pickup state=10, spawns defeat=500
  the spawn point fires            spawns point=0 kind=0x23, enemies kind=0x23
  the hero strikes the kke         enemies kind=0x23 hp= falls
  the kke strikes the hero         status hp= falls, stays above 0
  the hero defeats the kke         enemies kind=0x23 hp=0, spawns defeat=501
  its drop is picked up            objects kind=pickup state=10 after it,
                                   and no spawns defeat=0 (a drop names
                                   no placement)
  the Herb from the pause menu     process field-state=3, then status hp=
                                   rises, after the drop
  the arena is reached             spawns kind=0x60, enemies boss=bankou
  the beast strikes                status hp= falls, stays above 0

Both runs print the same frame hash. Then the save of slot 1 is loaded
(`--load-slot 1`) and its first status line is the status at the save.
Exits 0 when all holds, 1 with the faults named.
"""

import os
import re
import shutil
import subprocess
import sys

FRAMES = 5440
LOAD_FRAMES = 120
TOPICS = "status,enemies,spawns,player,hud,objects,save,process"
HASH = re.compile(r"^frame hash: ([0-9a-f]+)$", re.M)
STATUS = re.compile(r"^(\d+) status hp=(\d+) level=(\d+) gauge=(\d+) money=(\d+)$")
POUCH = re.compile(r"^(\d+) status pouch=((?:\d+:\d+(?:,\d+:\d+)*)?)$")


def start(vosk, work, name, extra):
    trace = os.path.join(work, name + ".txt")
    game = subprocess.Popen([vosk, "--headless", "--host", work, "--ms", os.path.join(work, "ms0"), "--trace",
                             TOPICS, trace] + extra, cwd=work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return game, trace


def finish(started):
    game, trace = started
    out = game.communicate(timeout=900)[0].decode(errors="replace")
    if game.returncode != 0:
        sys.exit("vosk failed (%d):\n%s" % (game.returncode, out[-2000:]))
    found = HASH.search(out)
    with open(trace) as f:
        return f.read().splitlines(), found.group(1) if found else None


def run(vosk, work, name, extra):
    return finish(start(vosk, work, name, extra))


def first(lines, pattern, after=0):
    """The first frame at or after `after` whose line matches, or None."""
    rx = re.compile(r"^(\d+) " + pattern)
    for line in lines:
        m = rx.match(line)
        if m and int(m.group(1)) >= after:
            return int(m.group(1))
    return None


def statuses(lines):
    return [(int(m.group(1)), int(m.group(2)), int(m.group(3)), int(m.group(5)))
            for m in (STATUS.match(l) for l in lines) if m]


def pouches(lines):
    """Each pouch line as (frame, {item: count})."""
    found = []
    for m in (POUCH.match(l) for l in lines):
        if m:
            pairs = [p.split(":") for p in m.group(2).split(",") if p]
            found.append((int(m.group(1)), {int(i): int(n) for i, n in pairs}))
    return found


def gained(pouch, after_frame, upto):
    """The first frame after `after_frame` and at or before `upto` at which
    the pouch holds more of an item than on its line before."""
    for (_, before), (frame, after) in zip(pouch, pouch[1:]):
        if after_frame < frame <= upto and any(n > before.get(i, 0) for i, n in after.items()):
            return frame
    return None


def check(lines):
    faults, steps = [], []

    def step(name, frame):
        if frame is None:
            faults.append("no trace of: " + name)
        else:
            steps.append("%s at %d" % (name, frame))
        return frame or 0

    play = step("free play after New Game", first(lines, r"process field-state=2"))
    status = statuses(lines)
    start = next((s for s in status if s[0] >= play), None)
    sold = next((s for s in status if start and s[3] < start[3]), None)
    if step("money falls at the shop", sold and sold[0]) and sold[1] != start[1]:
        faults.append("the shop changed the HP (%d to %d)" % (start[1], sold[1]))
    menu = step("the pause menu", first(lines, r"process field-state=3", sold[0] if sold else play))
    step("the shop's item in the pouch", gained(pouches(lines), play, sold[0] if sold else 0))
    step("free play after the pause menu", first(lines, r"process field-state=2", menu))
    saved = step("the save at the save point", first(lines, r"save menu-save=1", menu))
    chest = step("the chest opens", first(lines, r"objects id=\d+ kind=chest .* state=1$", saved))
    taken = step("the chest's item picked up", first(lines, r"objects id=\d+ kind=pickup .* state=10$", chest))
    step("the chest's flag set", first(lines, r"spawns defeat=500$", taken))
    point = step("the spawn point's kke", first(lines, r"spawns point=0 kind=0x23 ", saved))
    step("the kke in the enemies trace", first(lines, r"enemies id=\d+ kind=0x23 ", point))
    kke = [(int(m.group(1)), int(m.group(2))) for m in
           (re.match(r"^(\d+) enemies id=\d+ kind=0x23 state=-?\d+ hp=(\d+) ", l) for l in lines) if m]
    step("the hero's blow lowers the kke's HP", next((f for f, hp in kke if kke and hp < kke[0][1]), None))
    ahead = [s for s in status if s[0] < point]
    struck = next((s for s in status if s[0] >= point and ahead and s[1] < ahead[-1][1]), None)
    if step("the kke's blow lowers the hero's HP", struck and struck[0]) and struck[1] == 0:
        faults.append("the kke's blow took all the hero's HP")
    herb_menu = step("the pause menu after the kke's blow",
                     first(lines, r"process field-state=3", struck[0] if struck else point))
    healed = next((s for s in status if s[0] >= herb_menu and struck and s[1] > struck[1]), None)
    step("the Herb raises the hero's HP", healed and healed[0])
    down = step("the kke defeated", next((f for f, hp in kke if hp == 0), None))
    step("the kke's defeat flag set", first(lines, r"spawns defeat=501$", down))
    drop = step("the kke's drop picked up", first(lines, r"objects id=\d+ kind=pickup .* state=10$", down))
    if healed and drop and healed[0] < drop:
        faults.append("the Herb raised the HP at %d, before the kke's drop was picked up at %d" % (healed[0], drop))
    if first(lines, r"spawns defeat=0$") is not None:
        faults.append("a pickup without a flag traced a placement's defeat (spawns defeat=0)")
    arena = step("the element beast's spawn", first(lines, r"spawns point=0 kind=0x60 ", point))
    step("the element beast", first(lines, r"enemies boss=bankou ", arena))
    before = [s for s in status if s[0] < arena]
    hit = next((s for s in status if s[0] >= arena and before and s[1] < before[-1][1]), None)
    if step("HP falls in the arena", hit and hit[0]) and hit[1] == 0:
        faults.append("the beast's first blow took all the hero's HP")
    at_save = [s for s in status if s[0] <= saved]
    return faults, steps, at_save[-1] if at_save else None


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: play_road.py VOSK WALKS WORKDIR")
    vosk, walks, work = (os.path.abspath(a) for a in sys.argv[1:])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(os.path.join(work, "ms0"))
    road = ["--frames", str(FRAMES), "--replay", os.path.join(walks, "play.keys"), "--save-answers", "pick:1"]
    # The two replays run side by side; the second saves into a memory stick
    # of its own, so the first run's save is the one loaded.
    second = os.path.join(work, "second")
    os.makedirs(os.path.join(second, "ms0"))
    road_a = start(vosk, work, "road-a", road)
    road_b = start(vosk, second, "road-b", road)
    lines, hash_a = finish(road_a)
    _, hash_b = finish(road_b)
    faults, steps, at_save = check(lines)
    if not hash_a or hash_a != hash_b:
        faults.append("two replays give different frame hashes: %s and %s" % (hash_a, hash_b))
    loaded, _ = run(vosk, work, "load", ["--frames", str(LOAD_FRAMES), "--load-slot", "1"])
    back = statuses(loaded)
    if at_save and (not back or back[0][1:] != at_save[1:]):
        faults.append("the save loads back to %s, saved with (hp, level, money) %s" %
                      (back[0][1:] if back else "no status", at_save[1:]))
    if faults:
        print("\n".join(faults + ["steps found: " + "; ".join(steps)]))
        return 1
    shutil.rmtree(work, ignore_errors=True)
    print("; ".join(steps) + "; hash %s twice; the save loads back to %s" % (hash_a, back[0][1:]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
