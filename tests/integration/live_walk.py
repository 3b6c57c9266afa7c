#!/usr/bin/env python3
"""The hero walked by the live keyboard in a real window, under a virtual X server.

    live_walk.py VOSK WORKDIR

Starts Xvfb and `vosk --map 0` in a window (real time, no --frames), holds
the Right key through the XTest extension for 40 logic steps, lets go, grabs
the screen, and ends the game with SIGINT. Checks that the actors trace has player 1 walk
east while the key was held, and that the window shows, pixel for pixel at
twice the size, one of the frames the game flipped (`--dump-png`). Exits 0
when all holds, 1 with the faults named, 77 (skipped) without Xvfb,
ImageMagick's import or the X libraries.
"""

import ctypes
import ctypes.util
import os
import shutil
import signal
import subprocess
import sys
import time

from gamerun import in_scratch

SKIP = 77
SCREEN = (1280, 720)
WINDOW = (960, 544)  # the 480 x 272 frame at twice its size


def frame_rgb(path):
    """The raw 8-bit RGB bytes of a flipped frame's PNG, through ImageMagick."""
    out = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True)
    return out.stdout if out.returncode == 0 else b""


class X:
    """The few Xlib and XTest calls a key press needs."""

    def __init__(self, display):
        x11 = ctypes.util.find_library("X11")
        xtst = ctypes.util.find_library("Xtst")
        if not x11 or not xtst:
            raise OSError("no libX11 or libXtst")
        self.x = ctypes.CDLL(x11)
        self.t = ctypes.CDLL(xtst)
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XStringToKeysym.restype = ctypes.c_ulong
        self.x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.t.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.t.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                ctypes.c_ulong]
        self.dpy = None
        for _ in range(100):
            self.dpy = self.x.XOpenDisplay(display.encode())
            if self.dpy:
                break
            time.sleep(0.05)
        if not self.dpy:
            raise OSError("cannot open display %s" % display)

    def pointer(self, x, y):
        self.t.XTestFakeMotionEvent(self.dpy, -1, x, y, 0)
        self.x.XFlush(self.dpy)

    def key(self, name, down):
        code = self.x.XKeysymToKeycode(self.dpy, self.x.XStringToKeysym(name.encode()))
        self.t.XTestFakeKeyEvent(self.dpy, code, 1 if down else 0, 0)
        self.x.XFlush(self.dpy)

    def close(self):
        self.x.XCloseDisplay(self.dpy)


def hero_steps(trace):
    steps = []
    if not os.path.exists(trace):
        return steps
    with open(trace) as f:
        for line in f:
            part = line.split()
            if len(part) >= 3 and part[1] == "actors" and "id=1" in part:
                keys = dict(kv.split("=", 1) for kv in part[2:])
                steps.append((int(part[0]), int(keys["state"]), tuple(float(a) for a in keys["pos"].split(","))))
    return steps


def wait_for(what, seconds):
    end = time.time() + seconds
    while time.time() < end:
        if what():
            return True
        time.sleep(0.1)
    return False


def check(vosk, work):
    for tool in ("Xvfb", "import", "convert"):
        if not shutil.which(tool):
            print("skipped: %s is not installed" % tool)
            return SKIP
    # The server picks a free display itself and writes its number.
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % SCREEN, "-br",
                               "-nolisten", "tcp"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        number = f.readline().strip()
    if not number.isdigit():
        server.kill()
        server.wait()
        print("skipped: Xvfb did not start")
        return SKIP
    display = ":" + number
    game = None
    faults = []
    try:
        try:
            x = X(display)
        except OSError as e:
            print("skipped: %s" % e)
            return SKIP
        env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy",
                   ASAN_OPTIONS="detect_leaks=0:" + os.environ.get("ASAN_OPTIONS", ""))
        env.pop("WAYLAND_DISPLAY", None)
        trace, frames = os.path.join(work, "actors.txt"), os.path.join(work, "frames")
        os.makedirs(frames)
        os.makedirs(os.path.join(work, "host"))
        game = subprocess.Popen([vosk, "--map", "0", "--host", os.path.join(work, "host"), "--audio", "null",
                                 "--dump-png", frames, "--trace", "actors", trace],
                                env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if not wait_for(lambda: len(hero_steps(trace)) > 30, 60):
            return report(["the hero never stood on map 0 in the window"], game)
        x.pointer(SCREEN[0] // 2, SCREEN[1] // 2)  # the window is centred and takes the keys under the pointer
        before = len(hero_steps(trace))
        x.key("Right", True)
        # Held for 40 logic steps however fast the build runs them.
        wait_for(lambda: len(hero_steps(trace)) > before + 40, 60)
        x.key("Right", False)
        held = len(hero_steps(trace))
        # Stand until the stop is over and a few frames more.
        wait_for(lambda: len(hero_steps(trace)) > held + 60, 30)
        shot = os.path.join(work, "screen.rgb")
        grab = subprocess.run(["import", "-display", display, "-window", "root", "-depth", "8", "rgb:" + shot],
                              capture_output=True, text=True)
        newest = sorted(os.listdir(frames))[-1] if os.listdir(frames) else None
        game.send_signal(signal.SIGINT)
        out, _ = game.communicate(timeout=60)
        # Interrupted, the game leaves through its own exit path with 128 + 2.
        if game.returncode != 130:
            faults.append("vosk ended with %d after SIGINT:\n%s" % (game.returncode, out))
        x.close()

        steps = hero_steps(trace)
        if len(steps) <= before:
            faults.append("no step of player 1 after the key was pressed")
        else:
            start, end = steps[before][2], steps[held + 30][2] if len(steps) > held + 30 else steps[-1][2]
            if end[0] - start[0] < 20:
                faults.append("holding Right for 40 steps moved player 1 from %s to %s" % (start, end))
        if grab.returncode != 0 or not newest:
            return report(faults + ["no screen grab (%s) or no flipped frame" % grab.stderr.strip()])
        faults += compare(shot, frames, newest)
    finally:
        if game and game.poll() is None:
            game.kill()
            game.wait()
        server.terminate()
        server.wait()
    return report(faults)


def compare(shot, frames, newest):
    """The window's pixels, halved, against the last frames flipped before the grab."""
    with open(shot, "rb") as f:
        screen = f.read()
    w, h = SCREEN

    def at(px, py):
        i = (py * w + px) * 3
        return screen[i:i + 3]

    # The window: the box of pixels that are not the black root.
    xs = [px for px in range(w) if at(px, h // 2) != b"\0\0\0"]
    ys = [py for py in range(h) if at(w // 2, py) != b"\0\0\0"]
    if not xs or not ys:
        return ["the screen shows no window"]
    left, top = xs[0], ys[0]
    if (xs[-1] - left + 1, ys[-1] - top + 1) != WINDOW:
        return ["the window spans %dx%d, not %dx%d" % (xs[-1] - left + 1, ys[-1] - top + 1) + WINDOW]
    halved = b"".join(at(left + 2 * c, top + 2 * r) for r in range(WINDOW[1] // 2) for c in range(WINDOW[0] // 2))
    names = sorted(os.listdir(frames))
    last = names.index(newest)
    for name in reversed(names[max(0, last - 120):]):
        if frame_rgb(os.path.join(frames, name)) == halved:
            return []
    return ["the window matches none of the %d frames flipped last" % min(len(names), 121)]


def report(faults, game=None):
    if game and game.poll() is None:
        game.kill()
        out, _ = game.communicate()
        faults.append("vosk said:\n" + out)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(in_scratch(__doc__, "live", check))
