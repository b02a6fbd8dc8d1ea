#!/usr/bin/env python3
"""How late the alarm and its sound start after the target second, at the
real clock speed.

    tests/bench/alarm_latency.py BUILD_DIR [RUNS] [FIELD=VALUE ...]

For each run the headless program counts down one minute; the wall clock is
then set one second before the target, and the time from the moment the
target second begins until the program prints "alarm start" is taken, and
until it prints "sound play" for the default preset's built-in sound, which
is rendered first (the sound's first samples reach the output within one
output block after that; see the mixer benchmark). The alarm is stopped and
the next run starts. Prints the distributions in ms. Extra FIELD=VALUE words
change the preset, e.g. raiseDisplayOnAlarm=0: with the display raised, each
cycle flashes it for 250 ms before the sound starts.
"""
import os
import select
import subprocess
import sys
import tempfile
import time

from headless_env import headless_env


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/headless"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    program = os.path.join(build, "src", "tallbell-headless")
    tool = os.path.join(build, "tools", "tallbell-tool", "tallbell-tool")
    with tempfile.TemporaryDirectory() as work:
        env = headless_env(work)
        os.makedirs(os.path.join(work, "appdata", "Tallbell"))
        subprocess.run([tool, "presets", "write", os.path.join(work, "appdata", "Tallbell", "Presets"),
                        "notifyFlags=0", "endAction=0", "alarmRepeatMode=2"] + sys.argv[3:], check=True)
        proc = subprocess.Popen([program, "-LicenseAgree"], stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, env=env, text=True)

        def send(line):
            proc.stdin.write(line + "\n")
            proc.stdin.flush()

        pending = b""

        # Reads the program's lines straight from the pipe (no buffered reader,
        # so select sees every line that has not been taken yet).
        def expect(prefix, timeout=10.0):
            nonlocal pending
            end = time.monotonic() + timeout
            while True:
                while b"\n" in pending:
                    line, pending = pending.split(b"\n", 1)
                    if line.decode().startswith(prefix):
                        return time.monotonic()
                left = end - time.monotonic()
                if left <= 0 or not select.select([proc.stdout], [], [], left)[0]:
                    raise SystemExit(f"no {prefix!r} from the program")
                chunk = os.read(proc.stdout.fileno(), 65536)
                if not chunk:
                    raise SystemExit(f"the program ended before {prefix!r}")
                pending += chunk

        send("start")
        late = []
        sound = []
        for _ in range(runs):
            send("clock set 2026-12-18 10:00:00")
            send("key 194 ctrl+a")
            expect("window 195 shown")
            send("type 195 198 1")
            send("key 195 return")
            expect("window 195 hidden")
            sent = time.monotonic()
            send("clock set 2026-12-18 10:00:59")
            late.append((expect("alarm start") - sent - 1.0) * 1000)
            sound.append((expect("sound play") - sent - 1.0) * 1000)
            send("key 194 return")
            expect("tray image 7")
        proc.stdin.close()
        proc.wait(timeout=10)
    for name, values in (("alarm start", late), ("sound play", sound)):
        values.sort()
        pick = lambda q: values[min(len(values) - 1, int(q * len(values)))]
        print(f"{name} after the target second, {len(values)} runs (ms): min {values[0]:.1f} "
              f"median {pick(0.5):.1f} p90 {pick(0.9):.1f} p99 {pick(0.99):.1f} max {values[-1]:.1f}")


if __name__ == "__main__":
    main()
