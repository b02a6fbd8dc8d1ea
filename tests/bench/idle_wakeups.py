#!/usr/bin/env python3
"""Wake-ups per second of the headless program, per thread, idle and counting.

    tests/bench/idle_wakeups.py BUILD_DIR [SECONDS]

Starts build/headless/src/tallbell-headless with fresh folders, lets it sit
for SECONDS (60 by default) idle, then again while a 10-minute countdown runs,
and prints for each phase the context switches per second of every thread
(voluntary plus involuntary, from /proc/PID/task/*/status) and the CPU time
used (from /proc/PID/task/*/schedstat), as a share of one core. Threads that
ended during the phase are not counted.
"""
import os
import subprocess
import sys
import tempfile
import time

from headless_env import headless_env


def thread_switches(pid):
    out = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                fields = dict(line.split(":", 1) for line in f if ":" in line)
            with open(f"/proc/{pid}/task/{tid}/comm") as f:
                name = f.read().strip()
        except OSError:
            continue
        total = int(fields["voluntary_ctxt_switches"]) + int(fields["nonvoluntary_ctxt_switches"])
        out[tid] = (name, total)
    return out


def thread_cpu(pid):
    # The scheduler's own run time of every thread, in nanoseconds: exact,
    # where the tick-based figures of /proc/PID/stat count whole 10 ms ticks.
    out = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                out[tid] = int(f.read().split()[0])
        except OSError:
            continue
    return out


def cpu_seconds(pid):
    return sum(thread_cpu(pid).values()) / 1e9


def measure(pid, seconds, label):
    before, cpu0, t0 = thread_switches(pid), thread_cpu(pid), time.monotonic()
    time.sleep(seconds)
    after, cpu1, t1 = thread_switches(pid), thread_cpu(pid), time.monotonic()
    span = t1 - t0
    # Threads that ended during the phase are left out of both sums.
    used = sum(cpu1[t] - cpu0.get(t, 0) for t in cpu1)
    print(f"{label}: {span:.1f} s, CPU {100 * used / 1e9 / span:.3f} % of one core")
    total = 0.0
    for tid in sorted(after, key=int):
        if tid not in before:
            continue
        rate = (after[tid][1] - before[tid][1]) / span
        share = 100 * (cpu1.get(tid, 0) - cpu0.get(tid, 0)) / 1e9 / span
        total += rate
        print(f"  thread {tid:>7} {after[tid][0]:<16} {rate:8.2f} wake-ups/s {share:7.3f} %")
    print(f"  all threads {total:.2f} wake-ups/s")


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/headless"
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 60.0
    program = os.path.join(build, "src", "tallbell-headless")
    with tempfile.TemporaryDirectory() as work:
        env = headless_env(work)
        proc = subprocess.Popen([program, "-LicenseAgree"], stdin=subprocess.PIPE,
                                stdout=subprocess.DEVNULL, env=env, text=True)

        def send(line):
            proc.stdin.write(line + "\n")
            proc.stdin.flush()

        send("start")
        time.sleep(2)
        measure(proc.pid, seconds, "idle")
        send("key 194 ctrl+a")
        time.sleep(0.5)
        send("type 195 198 10")
        send("key 195 return")
        time.sleep(1)
        measure(proc.pid, seconds, "counting")
        proc.stdin.close()
        proc.wait(timeout=10)


if __name__ == "__main__":
    main()
