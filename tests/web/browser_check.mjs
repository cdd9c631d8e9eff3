// Drives Debian's chromium (headless, through its DevTools protocol) on the
// show's page and checks it against the desktop program's headless run:
//   node --experimental-websocket browser_check.mjs CHROMIUM URL REFERENCE_DIR SECONDS SNAPSHOT_MS [OUTPUT]
// REFERENCE_DIR holds the desktop's scene log (desktop.log) and PNGs of its
// frames around show time SNAPSHOT_MS (desktop.digest.frame-NNNNNN.png).
// The page is started by a synthetic key press and ends by itself after
// SECONDS of show time (?seconds=). Checks: the canvas at SNAPSHOT_MS after
// the first frame equals one of the desktop's frames around that moment,
// the audio context is running during the show, F12 then downloads that
// picture as a PNG, P pauses (the audio context suspended) and P resumes
// the show, the show ends with status 0, the page's scene log names
// the same scenes in the same order, the music plays through the audio worklet (OUTPUT "worklet", the default) or,
// with OUTPUT "script", through the script processor the page falls back to
// where it may load no worklet (the page is then given none), and each
// scene that ends on a cue
// ends as far into the music as heard on the page as on the desktop (40 ms
// earlier to 100 ms later); then (worklet run) a pack dropped on the page
// after the show is kept across the reload, plays, and Escape ends it with
// status 0. Exits 1 on a failed check.
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";

const [chromium, url, referenceDir, secondsText, snapshotText, outputText] = process.argv.slice(2);
const output = outputText || "worklet";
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
], { stdio: ["ignore", "ignore", "pipe"], detached: true });

// Chromium's helper processes share its process group: all of them go, so
// that none is still writing into the profile as it is removed.
async function cleanUp() {
  if (browser.exitCode === null && browser.signalCode === null) {
    const exited = new Promise((resolve) => browser.once("exit", resolve));
    try { process.kill(-browser.pid, "SIGKILL"); } catch { browser.kill("SIGKILL"); }
    await exited;
  }
  for (let attempt = 0; ; ++attempt) {
    try {
      fs.rmSync(profile, { recursive: true, force: true });
      return;
    } catch (error) {
      if (attempt >= 20) {
        console.log("warning: the browser's profile " + profile + " was not removed: " + error.message);
        return;
      }
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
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
// A console line matching `pattern`, among those from line `from` on.
function waitForConsole(pattern, ms, what, from = 0) {
  const seen = consoleLines.slice(from).find((line) => pattern.test(line));
  if (seen) return Promise.resolve(seen);
  return new Promise((resolve, reject) => {
    const waiter = { pattern, resolve };
    consoleWaiters.push(waiter);
    setTimeout(() => reject(new Error("timed out waiting for " + what + "; console:\n" + consoleLines.join("\n"))), ms);
  });
}
// A protocol call that a page stuck in a loop would never answer.
function withTimeout(promise, ms, what) {
  return Promise.race([promise, new Promise((resolve, reject) =>
    setTimeout(() => reject(new Error(what + ": no answer in " + ms + " ms (is the page stuck?)")), ms))]);
}
async function pressKey(key, code, windowsVirtualKeyCode) {
  for (const type of ["keyDown", "keyUp"])
    await withTimeout(send("Input.dispatchKeyEvent", { type, key, code, windowsVirtualKeyCode }), 10000, "key " + key);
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
  if (output === "script") {
    await send("Page.addScriptToEvaluateOnNewDocument", {
      source: "Object.defineProperty(BaseAudioContext.prototype, 'audioWorklet', {get: function() { return undefined; }});",
    });
  }
  await send("Page.navigate", { url });
  await waitForConsole(/^brovanel-page: ready/, 60000, "the page to be ready");

  // A real key press through the browser's input, as a viewer's would be.
  await pressKey("Enter", "Enter", 13);
  const firstFrame = await waitForConsole(/^brovanel-page: first frame/, 30000, "the first frame");
  console.log(firstFrame);

  const firstFrameAt = Date.now();

  // The audio context while the music plays.
  await new Promise((resolve) => setTimeout(resolve, 1500));
  const audio = await evaluate("Module.brovanelAudio ? Module.brovanelAudio.state : 'none'");
  const audioNode = await evaluate("!!Module.brovanelMusic");
  console.log("audio context: " + audio + (audioNode ? ", music node connected" : ", no music node"));
  if (audio !== "running") fail("the audio context is " + audio + ", not running");
  if (!audioNode) fail("the music is not connected to the audio context");

  // --- the canvas against the desktop's frames at the same show time --------
  // F12 at the same moment: the viewer saves the picture on screen as a
  // PNG download, taken at the next frame, while the title's picture still
  // stands.
  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), "brovanel-downloads-"));
  await send("Page.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
  await new Promise((resolve) => setTimeout(resolve, Math.max(0, firstFrameAt + snapshotMs - Date.now())));
  await pressKey("F12", "F12", 123);
  const canvas = await evaluate(`(function() {
    var c = Module.canvas, d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    var s = ""; for (var i = 0; i < d.length; i += 0x8000) s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
    return {width: c.width, height: c.height, pixels: btoa(s)};
  })()`);
  if (process.env.BROVANEL_WEB_SCREENSHOT) {
    const shot = await send("Page.captureScreenshot", { format: "png" });
    fs.writeFileSync(process.env.BROVANEL_WEB_SCREENSHOT, Buffer.from(shot.data, "base64"));
  }
  // P pauses the picture, the music and the show's clock together; P
  // again resumes. The cue check below then also shows that the music and
  // the show stood still for the same time.
  await pressKey("p", "KeyP", 0x50);
  await new Promise((resolve) => setTimeout(resolve, 1500));
  const pausedAudio = await withTimeout(evaluate("Module.brovanelAudio.state"), 10000, "the audio's state while paused");
  await pressKey("p", "KeyP", 0x50);
  await new Promise((resolve) => setTimeout(resolve, 300));
  const resumedAudio = await withTimeout(evaluate("Module.brovanelAudio.state"), 10000, "the audio's state after");
  console.log(`paused for 1.5 s: the audio context ${pausedAudio}, then ${resumedAudio}`);
  if (pausedAudio !== "suspended" || resumedAudio !== "running")
    fail(`P and P again left the audio context ${pausedAudio}, then ${resumedAudio}`);
  const rgba = Buffer.from(canvas.pixels, "base64");
  if (process.env.BROVANEL_WEB_CANVAS)
    fs.writeFileSync(process.env.BROVANEL_WEB_CANVAS, rgba);
  const pngs = fs.readdirSync(referenceDir).filter((f) => /\.frame-\d+\.png$/.test(f)).sort();
  if (pngs.length === 0) throw new Error("no reference frames in " + referenceDir);
  const references = pngs.map((name) => ({ name, ...readPng(path.join(referenceDir, name)) }));
  // The desktop frame nearest to a picture (`channels` bytes a pixel), by
  // the number of pixels that differ.
  function nearestFrame(pixels, channels, width, height) {
    let best = null;
    for (const frame of references) {
      if (frame.width !== width || frame.height !== height) {
        fail(`picture ${width}x${height}, desktop frame ${frame.width}x${frame.height}`);
        continue;
      }
      let differing = 0;
      for (let i = 0, n = width * height; i < n; ++i) {
        if (pixels[channels * i] !== frame.rgb[3 * i] || pixels[channels * i + 1] !== frame.rgb[3 * i + 1] ||
            pixels[channels * i + 2] !== frame.rgb[3 * i + 2])
          ++differing;
      }
      if (!best || differing < best.differing) best = { name: frame.name, differing, total: width * height };
    }
    return best;
  }
  const best = nearestFrame(rgba, 4, canvas.width, canvas.height);
  if (best) console.log(`canvas at ${snapshotMs} ms against ${best.name}: ${best.differing} of ${best.total} pixels differ`);
  if (best && best.differing !== 0)
    fail(`the canvas matches none of the desktop's frames around ${snapshotMs} ms`);

  // --- F12: the picture on screen as a PNG download ---------------------------
  try {
    const shot = path.join(downloads, "brovanel-0001.png");
    const deadline = Date.now() + 10000;
    while (!fs.existsSync(shot) && Date.now() < deadline)
      await new Promise((resolve) => setTimeout(resolve, 100));
    if (!fs.existsSync(shot)) {
      fail("F12 gave no brovanel-0001.png download; downloads: " + fs.readdirSync(downloads).join(", "));
    } else {
      await new Promise((resolve) => setTimeout(resolve, 300));  // the download's last bytes
      if (process.env.BROVANEL_WEB_DOWNLOAD)
        fs.copyFileSync(shot, process.env.BROVANEL_WEB_DOWNLOAD);
      const picture = readPng(shot);
      const near = nearestFrame(picture.rgb, 3, picture.width, picture.height);
      console.log(`F12 download ${picture.width}x${picture.height} against ${near?.name}: ${near?.differing} pixels differ`);
      if (!near || near.differing !== 0) fail("the F12 download is not the picture on screen");
    }
  } finally {
    fs.rmSync(downloads, { recursive: true, force: true });
  }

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
  if (desktop.filter((s) => s.what.startsWith("start ")).length < 2)
    fail("the desktop run shows fewer than two scenes; give more seconds");
  if (desktop.map((s) => s.what).join("|") !== web.map((s) => s.what).join("|"))
    fail("the page's scenes are not the desktop's");

  // --- cues by what is heard ---------------------------------------------------
  // A scene that ends on a cue ends when the cue's row is heard: on the
  // desktop's virtual clock that is the row's time in the song after the
  // music started; on the page, the same time after the music was first
  // heard (the page logs when that was, by the audio context's output
  // time). The page looks at what is heard every few ms and sees the cue at
  // its next frame, a refresh later: about 20 ms late on a quiet machine,
  // later when the page's thread waits for a busy processor. The pause
  // above moves the two apart by a few tens of ms either way: the browser
  // suspends and resumes the audio context a little after the show's clock
  // stops and starts. A cue delivered as its block is rendered comes early
  // by the page's audio lead (170 ms); a missed one, whole seconds late.
  const musicStart = fs.readFileSync(path.join(referenceDir, "desktop.log"), "utf8").split("\n")
    .map((line) => /^brovanel: \[\s*(\d+)\.(\d{3}) s\] the music starts$/.exec(line)).find(Boolean);
  const heardLine = consoleLines.map((line) => /^brovanel-page: the music is heard from show time (-?\d+) ms/.exec(line))
    .find(Boolean);
  if (!musicStart) fail("the desktop's log does not say when the music starts");
  if (!heardLine) fail("the page does not say when its music was first heard");
  const through = output === "script" ? /^brovanel-page: the music plays through a script processor/
                                       : /^brovanel-page: the music plays through an audio worklet/;
  if (!consoleLines.some((line) => through.test(line)))
    fail("the music does not play through the " + (output === "script" ? "script processor" : "audio worklet"));
  const cueEnds = (list) => list.filter((s) => / cue \d+$/.test(s.what));
  if (cueEnds(desktop).length === 0) fail("no scene ends on a cue in the desktop run; give more seconds");
  if (musicStart && heardLine) {
    const deskFrom = Number(musicStart[1]) * 1000 + Number(musicStart[2]), pageFrom = Number(heardLine[1]);
    const pageEnds = cueEnds(web);
    cueEnds(desktop).forEach((desk, i) => {
      const page = pageEnds[i];
      if (!page || page.what !== desk.what) return;
      const deskSong = desk.ms - deskFrom, pageSong = page.ms - pageFrom;
      console.log(`${desk.what}: ${pageSong} ms into the music as heard on the page, ${deskSong} ms on the desktop`);
      if (pageSong < deskSong - 40 || pageSong > deskSong + 100)
        fail(`${desk.what} ${pageSong} ms into the music on the page, ${deskSong} ms on the desktop`);
    });
  }

  // --- a pack dropped after the start: kept, and played after the reload ------
  // (The default pack again, under lower-case names: the page says which
  // pack it holds, and the sizes show that it is the one dropped.)
  if (output === "worklet") {
    const from = consoleLines.length;
    const sizes = await evaluate(`(async function() {
      var names = ["BROVANEL.DAT", "BROVANEL.S3M"], transfer = new DataTransfer(), sizes = [];
      for (var i = 0; i < names.length; ++i) {
        var bytes = await (await fetch("pack/" + names[i])).arrayBuffer();
        transfer.items.add(new File([bytes], names[i].toLowerCase()));
        sizes.push(bytes.byteLength);
      }
      document.dispatchEvent(new DragEvent("drop", {dataTransfer: transfer, bubbles: true, cancelable: true}));
      return sizes;
    })()`);
    await waitForConsole(/^brovanel-page: dropped pack taken after the reload/, 30000, "the dropped pack after the reload", from);
    await waitForConsole(/^brovanel-page: ready/, 30000, "the page to be ready again", from);
    const label = await evaluate("document.getElementById('pack').textContent");
    console.log("after the drop and the reload the page holds: " + label);
    if (label !== `dropped pack (${sizes[0]} + ${sizes[1]} bytes)`) fail("the page does not hold the dropped pack: " + label);
    const started = consoleLines.length;
    await pressKey("Enter", "Enter", 13);
    await waitForConsole(/^brovanel-page: first frame/, 30000, "the dropped pack's first frame", started);
    await pressKey("Escape", "Escape", 27);
    const end = await waitForConsole(/^brovanel-page: the show ended/, 30000, "Escape to end the dropped pack's show", started);
    if (!/status 0$/.test(end)) fail("after Escape: " + end);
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
