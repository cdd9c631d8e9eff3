// The desktop program's frames, to hold the page's against: a headless run
// of the desktop program with a frame digest (frame number, show time in
// ms, scene, hash), and PNGs of its frames written as they are wanted.
//   const run = desktopRun(PROGRAM, PACK_DIR, ["--seconds", "16"], DIR, "desktop");
//   run.frameAt(10000)   // {ms, number, name, width, height, rgb} or null
//   run.onScreenAt(10000) // the frame on screen at that show time: {number, ms, scene}
//   differingPixels(rgba, 4, width, height, run.frameAt(ms))
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";

// A PNG as the desktop writes them (8-bit RGB or RGBA, not interlaced).
export function readPng(file) {
  const bytes = fs.readFileSync(file);
  let offset = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (offset < bytes.length) {
    const length = bytes.readUInt32BE(offset);
    const type = bytes.toString("latin1", offset + 4, offset + 8);
    const data = bytes.subarray(offset + 8, offset + 8 + length);
    if (type === "IHDR") {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      if (data[8] !== 8 || data[12] !== 0 || (data[9] !== 2 && data[9] !== 6))
        throw new Error(file + ": not an 8-bit RGB or RGBA PNG without interlace");
      channels = data[9] === 2 ? 3 : 4;
    } else if (type === "IDAT") {
      idat.push(data);
    }
    offset += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const rgb = Buffer.alloc(width * height * 3);
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? line[i - channels] : 0;
      const b = previous[i];
      const c = i >= channels ? previous[i - channels] : 0;
      let add = 0;
      if (filter === 1) add = a;
      else if (filter === 2) add = b;
      else if (filter === 3) add = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        add = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = (line[i] + add) & 0xFF;
    }
    for (let x = 0; x < width; ++x)
      line.copy(rgb, (y * width + x) * 3, x * channels, x * channels + 3);
    previous = line;
  }
  return { width, height, rgb };
}

// The pixels of a picture (`channels` bytes a pixel) that differ from a
// desktop frame's; all of them when the sizes differ.
export function differingPixels(pixels, channels, width, height, frame) {
  if (frame.width !== width || frame.height !== height) return width * height;
  let differing = 0;
  for (let i = 0, n = width * height; i < n; ++i) {
    if (pixels[channels * i] !== frame.rgb[3 * i] || pixels[channels * i + 1] !== frame.rgb[3 * i + 1] ||
        pixels[channels * i + 2] !== frame.rgb[3 * i + 2])
      ++differing;
  }
  return differing;
}

// The frames of a headless desktop run with `args` (besides the data folder
// and the size), its digest in DIR/NAME.digest and its log in DIR/NAME.log.
export function desktopRun(program, packDir, args, dir, name) {
  const base = path.join(dir, name + ".digest");
  const common = ["--headless", "--data", packDir, "--size", "640x480", ...args];
  const run = spawnSync(program, [...common, "--verbose", "--digest", base], { stdio: ["ignore", "ignore", "pipe"] });
  if (run.status !== 0)
    throw new Error(`${program} ${common.join(" ")} failed: ${run.stderr}`);
  const log = run.stderr;
  fs.writeFileSync(path.join(dir, name + ".log"), log);
  const frames = fs.readFileSync(base, "utf8").split("\n")
    .map((line) => /^(\d+) (\d+) (\S+) [0-9a-f]+$/.exec(line)).filter(Boolean)
    .map((m) => ({ number: Number(m[1]), ms: Number(m[2]), scene: m[3] }));
  const pictures = new Map();
  return {
    frames,
    log: log.toString(),
    // A frame of whole ms `ms` came on screen at a sample from ms x 48 to
    // ms x 48 + 47; at 60 Hz (800 samples a frame) on the first of them only
    // when that is a whole number of frames.
    onScreenAt(ms) {
      let last = null;
      for (const frame of frames) {
        if (frame.ms < ms || (frame.ms === ms && (frame.ms * 48) % 800 === 0)) last = frame;
        else break;
      }
      return last;
    },
    frameAt(ms) {
      const frame = frames.find((f) => f.ms === ms);
      if (!frame) return null;
      if (!pictures.has(ms)) {
        const pngBase = path.join(dir, name + ".frames.digest");
        execFileSync(program, [...common, "--digest", pngBase, "--digest-png", `${frame.number}-${frame.number}`],
                     { stdio: "ignore" });
        const file = `${pngBase}.frame-${String(frame.number).padStart(6, "0")}.png`;
        pictures.set(ms, { ms, number: frame.number, name: `the desktop's frame ${frame.number}`, ...readPng(file) });
      }
      return pictures.get(ms);
    },
  };
}
