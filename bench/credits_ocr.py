#!/usr/bin/env python3
"""Can a viewer read the end credits? Reads them back with OCR.

    python3 bench/credits_ocr.py BUILD_DIR PACK_DIR OUT_DIR [--jobs=N] [--every=N]

Plays the show headless at 640x480 and captures it at 4 frames a second
(`brovanel --headless --capture OUT_DIR/frames --fps 4`, with `--digest` to
find where the closing scene starts). Each of its frames' picture area (the 512x400 between the black bars)
is turned grey, scaled 3x with Lanczos and read by tesseract (`--psm 6`).

The credit lines are the bands of text rows of "scroll.pcx", taken from the
pack; each line's reference is what tesseract reads in that band of the
undistorted picture (its letters on black, grey, 2x then 3x, `--psm 7`).
A line counts as read in a frame when the best-matching line read there is
at least 80% similar to its reference (difflib's ratio); it is on screen in
a frame when all its rows are, by the scene's own scroll: one row every
fifth tick, a tick per frame of the 60 Hz show.

Prints each line with the share of its on-screen frames in which it was
read, then the median line's share and the lowest. `--jobs=N` reads N
frames at a time (default: one per processor); `--every=N` reads only every
Nth frame, for a quicker, rougher figure. About 2 s of CPU per frame. Needs ffmpeg, Python's
standard library and Debian's tesseract 5 (installed with apt-get when it is
missing and the script runs as root).
"""
import concurrent.futures
import difflib
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile

SCALE = 3
AREA = (64, 40, 512, 400)   # x, y, width, height of the closing picture at 640x480
TICKS_PER_SECOND = 60
TICKS_PER_ROW = 5
VISIBLE_ROWS = 200
THRESHOLD = 0.8


def ensure_tesseract():
    if shutil.which("tesseract"):
        return
    if os.geteuid() != 0:
        sys.exit("credits_ocr: tesseract is missing: apt-get install tesseract-ocr")
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(["apt-get", "update", "-q"], check=True, env=env)
    subprocess.run(["apt-get", "install", "-y", "-q", "--no-install-recommends", "tesseract-ocr"], check=True, env=env)


def archive_entry(dat_path, name):
    """The bytes of one entry of a Brovanel archive (directory at the end)."""
    with open(dat_path, "rb") as f:
        data = f.read()
    count = struct.unpack_from("<H", data, len(data) - 2)[0]
    entries = []
    for i in range(count):
        at = len(data) - 23 - 21 * i
        entry_name = data[at:at + 13].split(b"\0")[0].decode("ascii")
        entries.append((entry_name, struct.unpack_from("<I", data, at + 17)[0]))
    offsets = sorted({o for _, o in entries} | {len(data) - 2 - 21 * count})
    for entry_name, offset in entries:
        if entry_name.lower() == name.lower():
            return data[offset:offsets[offsets.index(offset) + 1]]
    sys.exit("credits_ocr: %s has no entry %s" % (dat_path, name))


def decode_pcx(data):
    """Width, height, indices and palette (8-bit components) of an 8-bit PCX picture."""
    x0, y0, x1, y1 = struct.unpack_from("<4H", data, 4)
    width, height = x1 - x0 + 1, y1 - y0 + 1
    pixels = bytearray()
    i = 128
    while len(pixels) < width * height:
        b = data[i]
        i += 1
        if b > 192:
            pixels += bytes([data[i]]) * (b - 192)
            i += 1
        else:
            pixels.append(b)
    palette = data[-768:]
    return width, height, bytes(pixels[:width * height]), palette


def text_bands(width, height, pixels):
    """(first row, end row) of each run of rows that hold text."""
    bands, start = [], None
    for y in range(height):
        inked = any(pixels[y * width:(y + 1) * width])
        if inked and start is None:
            start = y
        elif not inked and start is not None:
            bands.append((start, y))
            start = None
    if start is not None:
        bands.append((start, height))
    return bands


def write_grey_pgm(path, width, height, grey):
    with open(path, "wb") as f:
        f.write(b"P5 %d %d 255\n" % (width, height))
        f.write(bytes(grey))


def ocr(image, psm, scale_filter):
    """The non-empty lines tesseract reads in an image after `scale_filter`."""
    with tempfile.TemporaryDirectory() as tmp:
        scaled = os.path.join(tmp, "scaled.png")
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", image, "-vf", scale_filter + ",format=gray", scaled],
                       check=True)
        # One thread per tesseract: the frames are read in parallel instead.
        out = subprocess.run(["tesseract", scaled, "stdout", "--psm", str(psm)], check=True,
                             env=dict(os.environ, OMP_THREAD_LIMIT="1"), stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL).stdout.decode("utf-8", "replace")
    return [line.strip() for line in out.splitlines() if line.strip()]


def references(pack, tmp):
    width, height, pixels, palette = decode_pcx(archive_entry(os.path.join(pack, "BROVANEL.DAT"), "scroll.pcx"))
    lines = []
    for n, (top, bottom) in enumerate(text_bands(width, height, pixels)):
        pad = 6
        rows = range(max(0, top - pad), min(height, bottom + pad))
        grey = bytearray()
        for y in rows:
            for v in pixels[y * width:(y + 1) * width]:
                r, g, b = (palette[3 * v + c] for c in range(3))
                grey.append(int(0.299 * r + 0.587 * g + 0.114 * b) if v else 0)
        path = os.path.join(tmp, "line-%02d.pgm" % n)
        write_grey_pgm(path, width, len(rows), grey)
        read = ocr(path, 7, "scale=iw*%d:ih*%d:flags=lanczos" % (2 * SCALE, 2 * SCALE))
        lines.append({"top": top, "bottom": bottom, "text": " ".join(read)})
    return lines


def capture(build, pack, out):
    """The captured frames of the closing scene as (number, show time in
    ms), and the show time of the scene's first frame. The whole show is
    captured, as a capture that starts at the scene numbers its frames
    differently; frame n is the one on screen at n x 250 ms."""
    frames = os.path.join(out, "frames")
    shutil.rmtree(frames, ignore_errors=True)
    os.makedirs(frames)
    digest = os.path.join(out, "digest.txt")
    subprocess.run([os.path.join(build, "brovanel"), "--headless", "--size", "640x480", "--data", pack,
                    "--capture", frames, "--fps", "4", "--digest", digest, "--quiet"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    start_ms = None
    with open(digest) as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 4 and parts[0].isdigit() and parts[2] == "closing":
                start_ms = int(parts[1])
                break
    count = len([name for name in os.listdir(frames) if name.startswith("frame-")])
    times = [(n, n * 250) for n in range(count) if start_ms is not None and n * 250 >= start_ms]
    return frames, start_ms, times


def read_frame(frames, number):
    path = os.path.join(frames, "frame-%06d.png" % number)
    x, y, w, h = AREA
    return ocr(path, 6, "crop=%d:%d:%d:%d,scale=iw*%d:ih*%d:flags=lanczos" % (w, h, x, y, SCALE, SCALE))


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    jobs, every = os.cpu_count() or 2, 1
    for a in sys.argv[1:]:
        if a.startswith("--jobs="):
            jobs = int(a.split("=")[1])
        elif a.startswith("--every="):
            every = int(a.split("=")[1])
        elif a.startswith("--"):
            sys.exit(__doc__)
    if len(args) != 3:
        sys.exit(__doc__)
    build, pack, out = args
    ensure_tesseract()
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        lines = references(pack, tmp)
    frames, start_ms, times = capture(build, pack, out)
    if start_ms is None or not times:
        sys.exit("credits_ocr: the capture has no closing scene")
    times = times[::every]
    done = [0]

    def read(t):
        lines_read = read_frame(frames, t[0])
        done[0] += 1
        if done[0] % 20 == 0:
            print("credits_ocr: %d of %d frames read" % (done[0], len(times)), file=sys.stderr)
        return lines_read

    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        reads = list(pool.map(read, times))
    for line in lines:
        line["shown"] = line["read"] = 0
    for (number, ms), read in zip(times, reads):
        steps = (ms - start_ms) * TICKS_PER_SECOND // 1000 // TICKS_PER_ROW
        for line in lines:
            # Text row r is on screen row r + 200 - steps once it has come in.
            if line["top"] + VISIBLE_ROWS - steps >= 0 and line["bottom"] <= steps:
                line["shown"] += 1
                best = max((difflib.SequenceMatcher(None, line["text"], r).ratio() for r in read), default=0.0)
                if best >= THRESHOLD:
                    line["read"] += 1
    shares = []
    for line in lines:
        share = line["read"] / line["shown"] if line["shown"] else 0.0
        shares.append(share)
        print("%5.1f%%  %3d of %3d frames  %s" % (100 * share, line["read"], line["shown"], line["text"]))
    print("lines: %d; read at some moment: %d; median line read in %.1f%% of its frames on screen; lowest %.1f%%"
          % (len(lines), sum(1 for line in lines if line["read"]), 100 * statistics.median(shares),
             100 * min(shares)))


if __name__ == "__main__":
    main()
