#!/usr/bin/env python3
"""The page's share of a core while it plays in headless Chromium.

    python3 bench/page_cpu.py WEB_DIR [SECONDS]

Plays the first SECONDS (default 300: the whole show) of the page in WEB_DIR
(built by scripts/web.sh --no-serve) through bench/realtime_web.sh and reads
the processor time (user + system) of every Chromium process from /proc,
from the key press that starts the show to its end: the page's loading and
compiling are left out. Prints it per kind of process (the renderer, which
runs the page and the program; the GPU process, which composites the canvas
with --disable-gpu; the utility processes, among them the audio service; the
browser itself), the renderer and GPU process together as a share of a core,
and the load average at the start.
"""
import os
import subprocess
import sys
import tempfile
import threading
import time

TICK = os.sysconf("SC_CLK_TCK")


def chromium_times():
    """{pid: (kind, ticks)} for every Chromium process now running."""
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                # A child rewrites its arguments as one string with spaces.
                args = f.read().replace(b"\0", b" ").split()
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        if not args or b"chromium" not in os.path.basename(args[0]):
            continue
        kind = "browser"
        for arg in args:
            if arg.startswith(b"--type="):
                kind = arg[len(b"--type="):].decode()
        # Fields after the command's closing parenthesis: utime and stime
        # are the 14th and 15th of the whole line.
        fields = stat[stat.rindex(")") + 2:].split()
        found[int(entry)] = (kind, int(fields[11]) + int(fields[12]))
    return found


def main():
    web = sys.argv[1]
    seconds = sys.argv[2] if len(sys.argv) > 2 else "300"
    here = os.path.dirname(os.path.abspath(__file__))
    load = open("/proc/loadavg").read().split()[0]
    work = tempfile.mkdtemp(prefix="brovanel-page-cpu.")
    run = subprocess.Popen(["sh", os.path.join(here, "realtime_web.sh"), web, seconds, work],
                           stdout=subprocess.PIPE, text=True)
    # The latest reading of each process, kept by a sampler: a process that
    # ends before the show does still counts what it used until then.
    latest = {}
    lock = threading.Lock()
    done = threading.Event()

    def sample():
        while not done.is_set():
            now = chromium_times()
            with lock:
                latest.update(now)
            time.sleep(0.2)

    sampler = threading.Thread(target=sample, daemon=True)
    sampler.start()
    start = end = None
    start_at = end_at = 0.0
    for line in run.stdout:
        sys.stdout.write(line)
        if line.startswith("realtime page: the show starts"):
            start_at, start = time.monotonic(), chromium_times()
        elif line.startswith("realtime page: the show ended"):
            end_at, end = time.monotonic(), chromium_times()
    status = run.wait()
    done.set()
    if status != 0 or start is None or end is None:
        print(f"page cpu: the run failed (status {status})", file=sys.stderr)
        return 1
    wall = end_at - start_at
    per_kind = {}
    with lock:
        for pid, (kind, ticks) in latest.items():
            if pid in end:
                ticks = end[pid][1]
            before = start[pid][1] if pid in start else 0
            per_kind[kind] = per_kind.get(kind, 0) + (ticks - before) / TICK
    for kind in sorted(per_kind):
        print(f"  {kind}: {per_kind[kind]:.2f} s, {100 * per_kind[kind] / wall:.1f}% of a core")
    page = per_kind.get("renderer", 0) + per_kind.get("gpu-process", 0)
    total = sum(per_kind.values())
    print(f"page (renderer + GPU process): {page:.2f} s over {wall:.1f} s, {100 * page / wall:.1f}% of a core; "
          f"all of Chromium {100 * total / wall:.1f}%; load {load}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
