#!/usr/bin/env python3
"""Browses a folder of 500 pictures, one in five hostile, with Page Down in the release viewer
on a virtual screen, and prints the viewer's peak memory and its slowest steps.

Usage: tools/hostile-browse.py [ostraview] [photo folder]
The good pictures are copies of the photos in the folder (default: samples/, made by run.sh);
the hostile ones are truncated and byte-flipped copies, FIFOs, empty files, random bytes and a
215-byte progressive JPEG that claims 20000 x 20000 pixels.
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
VIEWER = sys.argv[1] if len(sys.argv) > 1 else os.path.join(TOP, "build", "bin", "ostraview")
PHOTOS = sys.argv[2] if len(sys.argv) > 2 else os.path.join(TOP, "samples")
HUGE_CLAIM = os.path.join(TOP, "fuzz", "corpus", "codec_load", "progressive_claims_20000_jpg.bin")
COUNT = 500


def make_folder(folder):
    rng = random.Random(5)
    photos = sorted(os.path.join(PHOTOS, n) for n in os.listdir(PHOTOS) if n.lower().endswith(".jpg"))
    if not photos:
        sys.exit("no photos in %s (run ./run.sh once, or name a folder)" % PHOTOS)
    kinds = ["truncated", "flipped", "fifo", "empty", "random", "hugeclaim"]
    for i in range(COUNT):
        name = os.path.join(folder, "p%03d.jpg" % i)
        source = photos[i % len(photos)]
        kind = kinds[(i // 5) % len(kinds)] if i % 5 == 4 else "good"
        if kind == "fifo":
            os.mkfifo(name)
        elif kind == "empty":
            open(name, "wb").close()
        elif kind == "random":
            with open(name, "wb") as f:
                f.write(bytes(rng.getrandbits(8) for _ in range(4096)))
        elif kind == "hugeclaim" and os.path.exists(HUGE_CLAIM):
            shutil.copyfile(HUGE_CLAIM, name)
        else:
            shutil.copyfile(source, name)
            if kind in ("truncated", "hugeclaim"):
                os.truncate(name, 1000)
            elif kind == "flipped":
                with open(name, "r+b") as f:
                    size = os.path.getsize(name)
                    for _ in range(64):
                        f.seek(rng.randrange(600, size))
                        f.write(bytes([rng.getrandbits(8)]))


def loaded_lines(trace):
    try:
        with open(trace, "rb") as f:
            return sum(1 for line in f if line.startswith(b"loaded "))
    except FileNotFoundError:
        return 0


def wait_for(predicate, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if predicate():
            return True
        time.sleep(0.005)
    return False


def main():
    work = tempfile.mkdtemp(prefix="ostra-hostile-")
    folder = os.path.join(work, "pics")
    os.mkdir(folder)
    make_folder(folder)
    trace = os.path.join(work, "trace")
    env = dict(os.environ, OSTRA_TRACE_FILE=trace, XDG_CONFIG_HOME=os.path.join(work, "config"),
               XDG_RUNTIME_DIR=work, DISPLAY=":%d" % (150 + os.getpid() % 50))
    xvfb = subprocess.Popen(["Xvfb", env["DISPLAY"], "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1)
    viewer = subprocess.Popen([VIEWER, os.path.join(folder, "p000.jpg")], env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    steps = []
    try:
        if not wait_for(lambda: loaded_lines(trace) >= 1, 30):
            sys.exit("the viewer showed nothing")
        window = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Ostra"], env=env,
                                capture_output=True, text=True).stdout.split()[0]
        for step in range(1, COUNT):
            before = loaded_lines(trace)
            # A step is dropped while the film strip draws its thumbnails: press again until one
            # is taken, and time the step from the press that was taken.
            start = time.monotonic()
            taken = False
            while not taken and time.monotonic() - start < 30:
                pressed = time.monotonic()
                subprocess.run(["xdotool", "key", "--window", window, "Next"], env=env)
                taken = wait_for(lambda: loaded_lines(trace) > before, 1.5)
            if not taken:
                sys.exit("step %d: nothing shown within 30 s" % step)
            steps.append((time.monotonic() - pressed, step))
            if viewer.poll() is not None:
                sys.exit("the viewer ended at step %d" % step)
        with open("/proc/%d/status" % viewer.pid) as f:
            peak = next(int(line.split()[1]) for line in f if line.startswith("VmHWM:"))
    finally:
        viewer.terminate()
        viewer.wait(10)
        xvfb.terminate()
        shutil.rmtree(work, ignore_errors=True)
    steps.sort(reverse=True)
    print("steps: %d, peak memory: %.0f MB" % (len(steps), peak / 1024))
    print("slowest steps (seconds from the press that was taken to the picture or its message):")
    for seconds, step in steps[:5]:
        print("  p%03d.jpg  %.3f" % (step, seconds))
    print("median step: %.3f s" % sorted(s for s, _ in steps)[len(steps) // 2])


if __name__ == "__main__":
    main()
