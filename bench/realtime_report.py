"""Per-scene report of a real-time run against the headless one.

    realtime_report.py HEADLESS_LOG RUN_LOG RUN_FRAME_TIMES

The logs are --verbose logs; the frame times come from --frame-times (one
line per frame made: scene, its boundary in the show's time in us, and the
real time in us at which it was shown, or '-'; then its making and
present times, which this report does not use)."""
import re
import sys

START = re.compile(r"\[\s*([0-9.]+) s\] start (\S+)")
MUSIC = re.compile(r"\[\s*([0-9.]+) s\] the music starts")


def starts(path):
    scenes, music = {}, None
    with open(path) as log:
        for line in log:
            m = START.search(line)
            if m:
                scenes[m.group(2)] = float(m.group(1))
            m = MUSIC.search(line)
            if m and music is None:
                music = float(m.group(1))
    return scenes, music or 0.0


def percentile(values, p):
    if not values:
        return float("nan")
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


def main():
    headless, headless_music = starts(sys.argv[1])
    run, run_music = starts(sys.argv[2])
    frames = {}
    order = []
    with open(sys.argv[3]) as times:
        for line in times:
            if line.startswith("#"):
                continue
            scene, boundary, shown = line.split()[:3]
            if scene not in frames:
                frames[scene] = []
                order.append(scene)
            frames[scene].append((int(boundary), None if shown == "-" else int(shown)))
    print("%-17s %9s %9s %9s %9s %6s %6s %6s %6s %6s %6s %6s" % (
        "scene", "headless", "run", "1st late", "on screen", "made", "shown", "left", "p50", "p95", "p99", "worst"))
    all_intervals = []
    for scene in order:
        made = frames[scene]
        shown = [s for _, s in made if s is not None]
        first_late = next(((s - b) / 1000 for b, s in made if s is not None), float("nan"))
        intervals = [(b - a) / 1000 for a, b in zip(shown, shown[1:])]
        all_intervals += intervals
        h = headless.get(scene)
        r = run.get(scene)
        # How much later than headless, counted from the music's start, the
        # scene's first picture reached the screen.
        on_screen = "-"
        if h is not None and r is not None and first_late == first_late:
            on_screen = "%+7.1fms" % ((r - run_music - (h - headless_music)) * 1000 + first_late)
        print("%-17s %9s %9s %8.1fms %9s %6d %6d %6d %6.1f %6.1f %6.1f %6.1f" % (
            scene,
            "%.3f" % (h - headless_music) if h is not None else "-",
            "%.3f" % (r - run_music) if r is not None else "-",
            first_late, on_screen, len(made), len(shown), len(made) - len(shown),
            percentile(intervals, 50), percentile(intervals, 95), percentile(intervals, 99),
            max(intervals) if intervals else float("nan")))
    print("%-17s %9s %9s %10s %9s %6s %6s %6s %6.1f %6.1f %6.1f %6.1f" % (
        "all", "", "", "", "", "", "", "", percentile(all_intervals, 50), percentile(all_intervals, 95),
        percentile(all_intervals, 99), max(all_intervals) if all_intervals else float("nan")))
    print("(start times in s from the music's start; on screen: the first picture's lateness against headless,"
          " from the music's start; intervals between frames shown in ms)")


main()
