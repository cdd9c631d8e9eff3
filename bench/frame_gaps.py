"""The intervals between frames shown in real-time runs, and the gaps.

    frame_gaps.py [--gap MS] TIMES...

Each TIMES is a --frame-times file (scene, boundary_us, shown_us or '-',
make_us, present_us; files of three columns read too). Prints per file the
frames made, shown and left out, the 50th, 95th and 99th percentile and
the worst interval between frames shown (ms), and each gap longer than
--gap (default 100 ms): the show time of the frame before it, the
interval, how late the frame after it reached the screen, the making and
present times of that frame and of the worst of the frames between, and
how many were left out after it while the show caught up."""
import sys


def percentile(values, p):
    if not values:
        return float("nan")
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


def read_times(path):
    rows = []
    with open(path) as times:
        for line in times:
            if line.startswith("#"):
                continue
            fields = line.split()
            if len(fields) < 3:
                continue
            boundary = int(fields[1])
            shown = None if fields[2] == "-" else int(fields[2])
            make = int(fields[3]) if len(fields) > 3 and fields[3] != "-" else None
            present = int(fields[4]) if len(fields) > 4 and fields[4] != "-" else None
            rows.append((fields[0], boundary, shown, make, present))
    return rows


def ms(us):
    return "-" if us is None else "%.1f" % (us / 1000)


def report(path, gap_ms):
    rows = read_times(path)
    shown = [i for i, row in enumerate(rows) if row[2] is not None]
    intervals = [(rows[b][2] - rows[a][2], a, b) for a, b in zip(shown, shown[1:])]
    values = [d / 1000 for d, _, _ in intervals]
    print("%s: %d frames made, %d shown, %d left out; intervals p50 %.1f, p95 %.1f, p99 %.1f, worst %.1f ms" % (
        path, len(rows), len(shown), len(rows) - len(shown), percentile(values, 50), percentile(values, 95),
        percentile(values, 99), max(values) if values else float("nan")))
    for d, a, b in intervals:
        if d / 1000 <= gap_ms:
            continue
        after = rows[b]
        makes = [rows[i][3] for i in range(a + 1, b + 1) if rows[i][3] is not None]
        # Left out after it, until a frame is shown on time again.
        left = 0
        for row in rows[b + 1:]:
            if row[2] is not None and row[2] - row[1] < 1000000 // 120:
                break
            left += row[2] is None
        print("  gap %.1f ms after %s %.3f s: next shown %s ms after its boundary, made in %s ms, presented in %s ms;"
              " longest making between %s ms; %d left out after it" % (
                  d / 1000, rows[a][0], rows[a][1] / 1e6, ms(after[2] - after[1]), ms(after[3]), ms(after[4]),
                  ms(max(makes) if makes else None), left))


def main():
    args = sys.argv[1:]
    gap_ms = 100.0
    if len(args) >= 2 and args[0] == "--gap":
        gap_ms = float(args[1])
        args = args[2:]
    if not args:
        print(__doc__.strip(), file=sys.stderr)
        sys.exit(2)
    for path in args:
        report(path, gap_ms)


main()
