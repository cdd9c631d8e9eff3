#!/usr/bin/env python3
"""How each scene of the show looks, in numbers and pictures.

    python3 bench/scene_look.py BUILD_DIR PACK_DIR OUT_DIR [--again]

Plays the show headless at 640x480 and captures it at 4 frames a second
(`brovanel --headless --capture OUT_DIR/frames --fps 4`, with `--digest` to
learn each frame's scene), then prints per scene the mean luma (Rec. 601,
0..255) over the picture area and the median of the frames' standard
deviations of luma, and writes OUT_DIR/sheet-SCENE.png: six frames of the
scene, evenly spread over it, three by two at half size.

The picture area is the whole frame for the 640x480 scenes (title,
gallery); for the 320x200 scenes it is rows 40 to 439, where the frame is
shown, and for the closing scene also only columns 64 to 575, between its
black bars. `--again` measures the frames of an earlier run in OUT_DIR
without capturing. Needs ffmpeg and Python's standard library only.
"""
import array
import bisect
import collections
import os
import shutil
import statistics
import subprocess
import sys

WIDTH, HEIGHT = 640, 480
HIRES_SCENES = ("title", "gallery")


def run_capture(build, pack, out):
    frames = os.path.join(out, "frames")
    shutil.rmtree(frames, ignore_errors=True)
    os.makedirs(frames)
    digest = os.path.join(out, "digest.txt")
    subprocess.run([os.path.join(build, "brovanel"), "--headless", "--size", "640x480", "--data", pack,
                    "--capture", frames, "--fps", "4", "--digest", digest, "--quiet"],
                   check=True, stdout=subprocess.DEVNULL)
    return frames, digest


def read_digest(path):
    """(show time in ms, scene) of each frame the show presented."""
    rows = []
    with open(path) as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 4 and parts[0].isdigit():
                rows.append((int(parts[1]), parts[2]))
    return rows


def captured_scenes(shown, count):
    """The scene of each captured frame: frame n is the one on screen at n x 250 ms."""
    times = [t for t, _ in shown]
    scenes = []
    for n in range(count):
        i = bisect.bisect_right(times, n * 250) - 1
        scenes.append(shown[max(0, i)][1])
    return scenes


def area_rows(scene):
    if scene in HIRES_SCENES:
        return 0, HEIGHT, 0, WIDTH
    if scene == "closing":
        return 40, 440, 64, 576
    return 40, 440, 0, WIDTH


def frame_stats(pixels, scene):
    """Mean and standard deviation of luma over the scene's picture area."""
    top, bottom, left, right = area_rows(scene)
    counts = collections.Counter()
    for y in range(top, bottom):
        start = y * WIDTH
        counts.update(pixels[start + left:start + right])
    n = sum(counts.values())
    total = total2 = 0.0
    for color, count in counts.items():
        r, g, b = (color >> 16) & 255, (color >> 8) & 255, color & 255
        luma = 0.299 * r + 0.587 * g + 0.114 * b
        total += luma * count
        total2 += luma * luma * count
    mean = total / n
    return mean, max(0.0, total2 / n - mean * mean) ** 0.5


def decoded_frames(frames, count):
    """Each frame as WIDTH x HEIGHT 32-bit pixels 0x00RRGGBB, in order."""
    proc = subprocess.Popen(["ffmpeg", "-v", "error", "-framerate", "4", "-start_number", "0", "-i",
                             os.path.join(frames, "frame-%06d.png"), "-f", "rawvideo", "-pix_fmt", "bgr0", "-"],
                            stdout=subprocess.PIPE)
    size = WIDTH * HEIGHT * 4
    for _ in range(count):
        data = proc.stdout.read(size)
        if len(data) < size:
            break
        pixels = array.array("I")
        pixels.frombytes(data)
        if sys.byteorder != "little":
            pixels.byteswap()
        yield pixels
    proc.stdout.close()
    proc.wait()


def contact_sheet(frames, numbers, path):
    picks = [numbers[min(len(numbers) - 1, (2 * i + 1) * len(numbers) // 12)] for i in range(6)]
    inputs = []
    for n in picks:
        inputs += ["-i", os.path.join(frames, "frame-%06d.png" % n)]
    graph = ";".join("[%d]scale=320:240[s%d]" % (i, i) for i in range(6))
    graph += ";[s0][s1][s2]hstack=3[a];[s3][s4][s5]hstack=3[b];[a][b]vstack=2"
    subprocess.run(["ffmpeg", "-v", "error", "-y"] + inputs + ["-filter_complex", graph, "-frames:v", "1", path],
                   check=True)


def main():
    args = [a for a in sys.argv[1:] if a != "--again"]
    if len(args) != 3:
        sys.exit(__doc__)
    build, pack, out = args
    os.makedirs(out, exist_ok=True)
    if "--again" in sys.argv:
        frames, digest = os.path.join(out, "frames"), os.path.join(out, "digest.txt")
    else:
        frames, digest = run_capture(build, pack, out)
    count = len([name for name in os.listdir(frames) if name.startswith("frame-")])
    scenes = captured_scenes(read_digest(digest), count)
    per_scene = collections.OrderedDict()
    for number, (scene, pixels) in enumerate(zip(scenes, decoded_frames(frames, count))):
        per_scene.setdefault(scene, []).append((number, frame_stats(pixels, scene)))
    print("| scene | frames | mean luma /255 | median per-frame standard deviation | lowest |")
    print("|---|---|---|---|---|")
    for scene, entries in per_scene.items():
        means = [s[0] for _, s in entries]
        deviations = [s[1] for _, s in entries]
        print("| %s | %d | %.1f | %.1f | %.1f |" % (scene, len(entries), statistics.mean(means),
                                                     statistics.median(deviations), min(deviations)))
        contact_sheet(frames, [n for n, _ in entries], os.path.join(out, "sheet-%s.png" % scene))


if __name__ == "__main__":
    main()
