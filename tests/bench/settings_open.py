#!/usr/bin/env python3
"""How long the settings window takes to open and to switch pages in the
headless program.

    tests/bench/settings_open.py BUILD_DIR [RUNS]

Each run presses Ctrl+X on the display window and takes the time until the
program prints "window 109 shown" (the window is shown after its controls are
loaded; the headless backend has nothing further to paint), then presses
Ctrl+Tab six times, each timed until the program is idle again ("wait idle"
answered by a "clock" line), and closes the window with Escape. Prints the
distributions in ms; the driver's own round trip is part of every figure.
"""
import os
import select
import subprocess
import sys
import tempfile
import time

from headless_env import headless_env


def read_until(proc, prefix, timeout=10.0):
    """Reads lines until one starts with prefix; returns the moment it came."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        ready, _, _ = select.select([proc.stdout], [], [], end - time.monotonic())
        if not ready:
            break
        line = proc.stdout.readline()
        if not line:
            break
        if line.startswith(prefix):
            return time.monotonic()
    raise SystemExit(f"no line starting with {prefix!r}")


def send(proc, line):
    proc.stdin.write(line + "\n")
    proc.stdin.flush()


def summary(name, values):
    values = sorted(values)
    n = len(values)
    print(f"{name}: n={n} median={values[n // 2]:.2f} p95={values[int(n * 0.95) - 1]:.2f} "
          f"max={values[-1]:.2f} ms")


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/headless"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 50
    program = os.path.join(build, "src", "tallbell-headless")
    with tempfile.TemporaryDirectory() as work:
        env = headless_env(work)
        proc = subprocess.Popen([program, "-LicenseAgree"], stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, env=env, text=True)
        send(proc, "start")
        read_until(proc, "tray add")
        opened, switched = [], []
        for _ in range(runs):
            send(proc, "wait idle")
            send(proc, "clock")
            read_until(proc, "clock ")
            start = time.monotonic()
            send(proc, "key 194 ctrl+x")
            opened.append((read_until(proc, "window 109 shown") - start) * 1000)
            for _ in range(6):
                start = time.monotonic()
                send(proc, "key 109 ctrl+tab")
                send(proc, "wait idle")
                send(proc, "clock")
                switched.append((read_until(proc, "clock ") - start) * 1000)
            send(proc, "key 109 escape")
            read_until(proc, "window 109 hidden")
        proc.stdin.close()
        proc.wait(timeout=10)
        summary("open (Ctrl+X to shown)", opened)
        summary("page switch (Ctrl+Tab to idle)", switched)


if __name__ == "__main__":
    main()
