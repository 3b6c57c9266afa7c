"""Running the built game from the checking scripts: key recordings, a work
folder for each run, and the traces read back."""

import os
import shutil
import struct
import subprocess
import sys
import tempfile


def key_file(walk):
    """The key file of (frames, buttons) runs: per stream a u32 run count, then {u16 repeat, u16 value} runs."""
    runs = [(frames - 1, buttons) for frames, buttons in walk]
    out = struct.pack("<I", len(runs)) + b"".join(struct.pack("<HH", r, v) for r, v in runs)
    return out + struct.pack("<II", 0, 0)  # empty stick streams


def replay(vosk, work, walk, name, extra):
    """Replays the recording walk headless on map 0 for as many frames as it holds."""
    keys = os.path.join(work, name + ".keys")
    with open(keys, "wb") as f:
        f.write(key_file(walk))
    frames = sum(n for n, _ in walk)
    return subprocess.run([vosk, "--headless", "--frames", str(frames), "--host", work, "--map", "0", "--replay", keys]
                          + extra, capture_output=True, text=True)


def failed(run):
    """True, saying how, when a replay did not run through."""
    if run.returncode == 0:
        return False
    print("vosk failed (%d):\n%s%s" % (run.returncode, run.stdout, run.stderr))
    return True


def topic_lines(path, topic):
    """(frame, {key: value}) of each line of one topic in a trace file."""
    with open(path) as f:
        for line in f:
            part = line.split()
            if len(part) >= 3 and part[1] == topic:
                yield int(part[0]), dict(kv.split("=", 1) for kv in part[2:])


def in_scratch(doc, prefix, check):
    """main() of a script `NAME ARGS... WORKDIR`: check(*ARGS, work) in a folder
    of its own below WORKDIR, removed after."""
    nargs = check.__code__.co_argcount
    if len(sys.argv) != nargs + 1:
        print(doc.strip())
        return 2
    parent = sys.argv[nargs]
    os.makedirs(parent, exist_ok=True)
    work = tempfile.mkdtemp(prefix=prefix + "-", dir=parent)  # runs at the same time keep apart
    try:
        return check(*sys.argv[1:nargs], work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def fresh_work(*names):
    """The script's arguments NAMES... WORKDIR as absolute paths, WORKDIR emptied
    for this run; exits with the usage when they are not all there."""
    if len(sys.argv) != len(names) + 2:
        sys.exit("usage: %s %s WORKDIR" % (os.path.basename(sys.argv[0]), " ".join(names)))
    args = [os.path.abspath(a) for a in sys.argv[1:]]
    shutil.rmtree(args[-1], ignore_errors=True)
    os.makedirs(args[-1])
    return args


def start(vosk, work, name, frames, topics, extra):
    """Starts a headless run on map 0 tracing topics into work/NAME.txt; finish() waits for it."""
    trace = os.path.join(work, name + ".txt")
    cmd = [vosk, "--headless", "--frames", str(frames), "--map", "0", "--trace", topics, trace] + extra
    return trace, subprocess.Popen(cmd, cwd=work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)


def finish(run):
    """The trace lines of a started run; exits with its output when it failed."""
    trace, proc = run
    out = proc.communicate()[0]
    if proc.returncode != 0:
        sys.exit("vosk failed (%d): %s" % (proc.returncode, out.decode(errors="replace")[-2000:]))
    with open(trace) as f:
        return f.read().splitlines()


def report(faults, ok="", work=None):
    """Prints the faults, or ok and clears work when there are none; the exit code."""
    if faults:
        print("\n".join(faults))
        return 1
    if work:
        shutil.rmtree(work, ignore_errors=True)
    print(ok)
    return 0
