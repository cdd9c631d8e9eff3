#!/usr/bin/env python3
"""Reads one window run through a sound server against its recording.

  pulse_sync.py record OUT.raw OUT.times SOURCE
      records SOURCE (a sink's monitor) with parec, raw 48 kHz 16-bit
      stereo, and for every block read the monotonic time it arrived and
      the frames read so far, until parec ends (kill it, or this script).
  pulse_sync.py run TIMES COMMAND...
      runs COMMAND and writes TIMES: "launch NS" and "exit NS" on the
      monotonic clock; exits with its status.
  pulse_sync.py report WORK
      reads WORK/rec.raw, rec.times, window.log, window.times, render.wav,
      headless.log and run.times ("launch NS" and "exit NS" lines) and
      prints one line of key=value figures, then what they mean.

The recording's frame n was played by the sink at
    origin + n / 48000 s,
origin being the earliest (arrival time - frames read so far / 48000) over
the blocks: a block arrives no sooner than its last frame was played, and
the lower envelope is the moment of a block read at once. The song's frame
0 is found in the recording by the song's own render (headless, from the
same pack), which the recording must equal sample for sample.
"""
import array
import os
import re
import subprocess
import sys
import time
import wave

RATE = 48000


def record(out, times, source):
    parec = subprocess.Popen(["parec", "-d", source, "--format=s16le", "--rate=48000", "--channels=2",
                              "--latency-msec=2", "--raw"], stdout=subprocess.PIPE, bufsize=0)
    fd = parec.stdout.fileno()
    total = 0
    try:
        with open(out, "wb") as raw, open(times, "w") as stamps:
            while True:
                block = os.read(fd, 4096)
                if not block:
                    break
                now = time.monotonic_ns()
                raw.write(block)
                total += len(block)
                stamps.write("%d %d\n" % (now, total // 4))
                stamps.flush()
    except KeyboardInterrupt:
        pass
    finally:
        parec.terminate()


def samples(path):
    data = array.array("h")
    with open(path, "rb") as f:
        data.frombytes(f.read())
    return data


def wav_samples(path):
    with wave.open(path, "rb") as w:
        if w.getframerate() != RATE or w.getnchannels() != 2 or w.getsampwidth() != 2:
            sys.exit("pulse_sync: %s is not 48 kHz 16-bit stereo" % path)
        data = array.array("h")
        data.frombytes(w.readframes(w.getnframes()))
    return data


def first_sound(data):
    for i, value in enumerate(data):
        if value:
            return i // 2
    return None


def log_times(path):
    """Show time in ms of each line 'brovanel: [  t s] text'."""
    found = []
    with open(path) as f:
        for line in f:
            m = re.match(r"brovanel: \[ *([0-9]+)\.([0-9]+) s\] (.*)", line)
            if m:
                found.append((int(m.group(1)) * 1000 + int(m.group(2)), m.group(3).strip()))
    return found


def first_at(lines, text):
    for ms, what in lines:
        if what == text:
            return ms
    return None


def frame_lines(path):
    """(scene, boundary_us, shown monotonic ns or None) of each frame."""
    origin = None
    frames = []
    with open(path) as f:
        for line in f:
            m = re.match(r"# real time 0 at ([0-9]+) ns", line)
            if m:
                origin = int(m.group(1))
                continue
            if line.startswith("#"):
                continue
            scene, boundary, shown = line.split()[:3]
            frames.append((scene, int(boundary), None if shown == "-" or origin is None
                           else origin + int(shown) * 1000))
    return frames


def percentile(values, p):
    values = sorted(values)
    if not values:
        return float("nan")
    return values[min(len(values) - 1, int(p / 100.0 * len(values)))]


def report(work):
    rec = samples(os.path.join(work, "rec.raw"))
    stamps = [tuple(map(int, l.split())) for l in open(os.path.join(work, "rec.times"))]
    rec_origin = min(t - n * 1e9 / RATE for t, n in stamps)
    run = dict(l.split() for l in open(os.path.join(work, "run.times")))
    launch, exit_ns = int(run["launch"]), int(run["exit"])
    render = wav_samples(os.path.join(work, "render.wav"))
    headless = log_times(os.path.join(work, "headless.log"))
    window = log_times(os.path.join(work, "window.log"))

    music_headless = first_at(headless, "the music starts")
    music_window = first_at(window, "the music starts")
    # The render starts at show time 0; the song at its music start.
    song_in_render = music_headless * RATE // 1000
    render_first = first_sound(render)
    rec_first = first_sound(rec)
    if rec_first is None or render_first is None:
        sys.exit("pulse_sync: no sound in the recording or the render")
    # Recording frame of the song's frame 0.
    song0 = rec_first - (render_first - song_in_render)
    heard0 = rec_origin + song0 * 1e9 / RATE

    # The recording equals the render from the song's start for as long as
    # both last, but for the server's rounding (a sample 1 off here and
    # there); a gap of silence or a lost block would show here.
    length = min(len(rec) // 2 - song0, len(render) // 2 - song_in_render)
    equal = length
    rounded = 0
    for k in range(2 * length):
        d = rec[2 * song0 + k] - render[2 * song_in_render + k]
        if d:
            if -1 <= d <= 1:
                rounded += 1
            else:
                equal = k // 2
                break

    def heard_ns(song_frame):
        return heard0 + song_frame * 1e9 / RATE

    frames = frame_lines(os.path.join(work, "window.times"))
    offsets = []
    for scene, boundary_us, shown in frames:
        song_frame = boundary_us * RATE // 1000000 - music_window * RATE // 1000
        if shown is not None and song_frame >= 0:
            offsets.append((shown - heard_ns(song_frame)) / 1e6)
    shown_frames = [f for f in frames if f[2] is not None]

    # Scene changes: each scene's start, from the music's start, in both logs.
    changes = []
    for ms, what in window:
        if what.startswith("start ") and what != "start title":
            h = first_at(headless, what)
            if h is not None:
                changes.append((what[6:], (ms - music_window) - (h - music_headless)))
    # The first frame of each scene in the window's times against the cue heard.
    figures = {
        "start_delay_s": (heard0 - launch) / 1e9,
        "song_start_to_first_sound_ms": (rec_origin + rec_first * 1e9 / RATE - heard0) / 1e6,
        "first_frame_after_sound_ms": (shown_frames[0][2] - heard0) / 1e6 if shown_frames else float("nan"),
        "wall_after_sound_s": (exit_ns - heard0) / 1e9,
        "last_frame_after_sound_s": (shown_frames[-1][2] - heard0) / 1e9 if shown_frames else float("nan"),
        "picture_minus_sound_median_ms": percentile(offsets, 50),
        "picture_minus_sound_p5_ms": percentile(offsets, 5),
        "picture_minus_sound_p95_ms": percentile(offsets, 95),
        "picture_minus_sound_worst_ms": max(offsets, key=abs) if offsets else float("nan"),
        "recording_equals_render_s": equal / RATE,
        "samples_rounded": rounded,
        "frames_shown": len(shown_frames),
        "frames_left_out": len(frames) - len(shown_frames),
    }
    print(" ".join("%s=%.3f" % (k, v) if isinstance(v, float) else "%s=%s" % (k, v) for k, v in figures.items()))
    print("scene changes from the music's start, window less headless (ms): " +
          (", ".join("%s %+d" % c for c in changes) or "none"))


def run(times, command):
    launch = time.monotonic_ns()
    status = subprocess.call(command)
    exit_ns = time.monotonic_ns()
    with open(times, "w") as f:
        f.write("launch %d\nexit %d\n" % (launch, exit_ns))
    sys.exit(status)


def main():
    if len(sys.argv) > 3 and sys.argv[1] == "run":
        run(sys.argv[2], sys.argv[3:])
    elif len(sys.argv) == 5 and sys.argv[1] == "record":
        record(*sys.argv[2:5])
    elif len(sys.argv) == 3 and sys.argv[1] == "report":
        report(sys.argv[2])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
