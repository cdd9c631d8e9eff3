// Drives Debian's chromium (headless, through its DevTools protocol) on the
// show's page and checks it against the desktop program's headless run:
//   node --experimental-websocket browser_check.mjs CHROMIUM URL REFERENCE_DIR SECONDS SNAPSHOT_MS
// REFERENCE_DIR holds the desktop's scene log (desktop.log) and PNGs of its
// frames around show time SNAPSHOT_MS (desktop.digest.frame-NNNNNN.png).
// The page is started by a synthetic key press and ends by itself after
// SECONDS of show time (?seconds=). Checks: the canvas at SNAPSHOT_MS after
// the first frame equals one of the desktop's frames around that moment,
// the audio context is running during the show, the show ends with status
// 0, and the page's scene log names the same scenes, in the same order,
// each starting at most 400 ms later (and not earlier) than on the desktop
// (counted from the first scene's start). Exits 1 on a failed check.
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";

const [chromium, url, referenceDir, secondsText, snapshotText] = process.argv.slice(2);
const seconds = Number(secondsText);
const snapshotMs = Number(snapshotText);
const failures = [];
function fail(text) {
  failures.push(text);
  console.log("FAIL: " + text);
}

// --- PNG (8-bit RGB or RGBA, not interlaced), as the desktop writes them ---
function readPng(file) {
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

// --- the browser -------------------------------------------------------------
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "brovanel-chromium-"));
const browser = spawn(chromium, [
  "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run", "--no-default-browser-check",
  "--autoplay-policy=no-user-gesture-required", "--remote-debugging-port=0", "--remote-debugging-address=127.0.0.1",
  "--user-data-dir=" + profile, "--window-size=800,700", "about:blank",
], { stdio: ["ignore", "ignore", "pipe"] });

async function cleanUp() {
  if (browser.exitCode === null && browser.signalCode === null) {
    const exited = new Promise((resolve) => browser.once("exit", resolve));
    browser.kill("SIGKILL");
    await exited;
  }
  fs.rmSync(profile, { recursive: true, force: true, maxRetries: 5 });
}

const endpoint = await new Promise((resolve, reject) => {
  let text = "";
  const timer = setTimeout(() => reject(new Error("chromium did not open its DevTools port:\n" + text)), 30000);
  browser.stderr.on("data", (chunk) => {
    text += chunk;
    const match = /DevTools listening on (ws:\/\/\S+)/.exec(text);
    if (match) {
      clearTimeout(timer);
      resolve(match[1]);
    }
  });
  browser.on("exit", (code) => reject(new Error("chromium exited with " + code + ":\n" + text)));
});

const port = new URL(endpoint).port;
const targets = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
const pageTarget = targets.find((t) => t.type === "page");
const socket = new WebSocket(pageTarget.webSocketDebuggerUrl);
await new Promise((resolve, reject) => { socket.onopen = resolve; socket.onerror = reject; });

let nextId = 1;
const pending = new Map();
const consoleLines = [];
const consoleWaiters = [];
socket.onmessage = (message) => {
  const data = JSON.parse(message.data);
  if (data.id && pending.has(data.id)) {
    const { resolve, reject } = pending.get(data.id);
    pending.delete(data.id);
    if (data.error) reject(new Error(JSON.stringify(data.error)));
    else resolve(data.result);
  } else if (data.method === "Runtime.consoleAPICalled") {
    const text = data.params.args.map((a) => (a.value !== undefined ? String(a.value) : a.description || "")).join(" ");
    consoleLines.push(text);
    for (const waiter of consoleWaiters.slice()) {
      if (waiter.pattern.test(text)) {
        consoleWaiters.splice(consoleWaiters.indexOf(waiter), 1);
        waiter.resolve(text);
      }
    }
  } else if (data.method === "Runtime.exceptionThrown") {
    consoleLines.push("exception: " + JSON.stringify(data.params.exceptionDetails.exception?.description ||
                                                     data.params.exceptionDetails.text));
  }
};
function send(method, params = {}) {
  const id = nextId++;
  socket.send(JSON.stringify({ id, method, params }));
  return new Promise((resolve, reject) => pending.set(id, { resolve, reject }));
}
function waitForConsole(pattern, ms, what) {
  const seen = consoleLines.find((line) => pattern.test(line));
  if (seen) return Promise.resolve(seen);
  return new Promise((resolve, reject) => {
    const waiter = { pattern, resolve };
    consoleWaiters.push(waiter);
    setTimeout(() => reject(new Error("timed out waiting for " + what + "; console:\n" + consoleLines.join("\n"))), ms);
  });
}
async function evaluate(expression) {
  const result = await send("Runtime.evaluate", { expression, returnByValue: true, awaitPromise: true });
  if (result.exceptionDetails) throw new Error(expression + ": " + JSON.stringify(result.exceptionDetails));
  return result.result.value;
}

let status = 0;
try {
  await send("Runtime.enable");
  await send("Page.enable");
  await send("Page.navigate", { url });
  await waitForConsole(/^brovanel-page: ready/, 60000, "the page to be ready");

  // A real key press through the browser's input, as a viewer's would be.
  for (const type of ["keyDown", "keyUp"])
    await send("Input.dispatchKeyEvent", { type, key: "Enter", code: "Enter", windowsVirtualKeyCode: 13 });
  const firstFrame = await waitForConsole(/^brovanel-page: first frame/, 30000, "the first frame");
  console.log(firstFrame);

  const firstFrameAt = Date.now();

  // The audio context while the music plays.
  await new Promise((resolve) => setTimeout(resolve, 1500));
  const audio = await evaluate("Module.brovanelAudio ? Module.brovanelAudio.state : 'none'");
  const audioNode = await evaluate("!!Module.brovanelAudioNode");
  console.log("audio context: " + audio + (audioNode ? ", music node connected" : ", no music node"));
  if (audio !== "running") fail("the audio context is " + audio + ", not running");
  if (!audioNode) fail("the music is not connected to the audio context");

  // --- the canvas against the desktop's frames at the same show time --------
  await new Promise((resolve) => setTimeout(resolve, Math.max(0, firstFrameAt + snapshotMs - Date.now())));
  const canvas = await evaluate(`(function() {
    var c = Module.canvas, d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    var s = ""; for (var i = 0; i < d.length; i += 0x8000) s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
    return {width: c.width, height: c.height, pixels: btoa(s)};
  })()`);
  if (process.env.BROVANEL_WEB_SCREENSHOT) {
    const shot = await send("Page.captureScreenshot", { format: "png" });
    fs.writeFileSync(process.env.BROVANEL_WEB_SCREENSHOT, Buffer.from(shot.data, "base64"));
  }
  const rgba = Buffer.from(canvas.pixels, "base64");
  if (process.env.BROVANEL_WEB_CANVAS)
    fs.writeFileSync(process.env.BROVANEL_WEB_CANVAS, rgba);
  const pngs = fs.readdirSync(referenceDir).filter((f) => /\.frame-\d+\.png$/.test(f)).sort();
  if (pngs.length === 0) throw new Error("no reference frames in " + referenceDir);
  let best = null;
  for (const name of pngs) {
    const frame = readPng(path.join(referenceDir, name));
    if (frame.width !== canvas.width || frame.height !== canvas.height) {
      fail(`canvas ${canvas.width}x${canvas.height}, desktop frame ${frame.width}x${frame.height}`);
      continue;
    }
    let differing = 0;
    for (let i = 0, n = frame.width * frame.height; i < n; ++i) {
      if (rgba[4 * i] !== frame.rgb[3 * i] || rgba[4 * i + 1] !== frame.rgb[3 * i + 1] ||
          rgba[4 * i + 2] !== frame.rgb[3 * i + 2])
        ++differing;
    }
    if (!best || differing < best.differing) best = { name, differing, total: frame.width * frame.height };
  }
  if (best) console.log(`canvas at ${snapshotMs} ms against ${best.name}: ${best.differing} of ${best.total} pixels differ`);
  if (best && best.differing !== 0)
    fail(`the canvas matches none of the desktop's frames around ${snapshotMs} ms`);

  await waitForConsole(/^brovanel-page: the show ended/, (seconds + 60) * 1000, "the end of the show");
  const ended = consoleLines.find((line) => /^brovanel-page: the show ended/.test(line));
  if (!/status 0$/.test(ended)) fail(ended);

  // --- the scene log against the desktop's ------------------------------------
  const sceneLine = /^brovanel: \[\s*(\d+)\.(\d{3}) s\] (start \S+|end \S+: .*)$/;
  function scenes(lines) {
    return lines.map((line) => sceneLine.exec(line)).filter(Boolean)
      .map((m) => ({ ms: Number(m[1]) * 1000 + Number(m[2]), what: m[3] }));
  }
  const desktop = scenes(fs.readFileSync(path.join(referenceDir, "desktop.log"), "utf8").split("\n"));
  const web = scenes(consoleLines);
  console.log("desktop scene log: " + desktop.map((s) => `${s.what} @${s.ms}`).join(", "));
  console.log("page scene log:    " + web.map((s) => `${s.what} @${s.ms}`).join(", "));
  const starts = (list) => list.filter((s) => s.what.startsWith("start "));
  const desktopStarts = starts(desktop), webStarts = starts(web);
  if (desktopStarts.length < 2) fail("the desktop run shows fewer than two scenes; give more seconds");
  if (desktop.map((s) => s.what).join("|") !== web.map((s) => s.what).join("|"))
    fail("the page's scenes are not the desktop's");
  // Times from the first scene's start: before it the page spends its own
  // time loading, which the desktop's virtual clock does not count. A cue
  // reaches the page when its row is heard: after the audio device's first
  // pull (about 0.1 s after it opens, more on a busy machine) and the
  // output's latency, neither of which the virtual clock has; a missed cue
  // is off by whole seconds.
  const toleranceMs = 400;
  for (let i = 1; i < Math.min(desktopStarts.length, webStarts.length); ++i) {
    const page = webStarts[i].ms - webStarts[0].ms, desk = desktopStarts[i].ms - desktopStarts[0].ms;
    console.log(`${webStarts[i].what}: ${page} ms after the first scene on the page, ${desk} ms on the desktop`);
    if (page < desk - 20 || page - desk > toleranceMs)
      fail(`${webStarts[i].what} ${page} ms after the first scene on the page, ${desk} ms on the desktop`);
  }
} catch (error) {
  console.log("FAIL: " + error.message);
  status = 1;
} finally {
  console.log("page console:\n  " + consoleLines.join("\n  "));
  socket.close();
  await cleanUp();
}
if (failures.length > 0) status = 1;
console.log(status === 0 ? "web: the page plays the desktop's show" : "web: FAILED");
process.exit(status);
