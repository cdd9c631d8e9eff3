// The page as people use it, in Debian's headless chromium, against the
// desktop program:
//   node --experimental-websocket page_check.mjs CHROMIUM WEB_DIR WORK_DIR BROVANEL PACK_DIR
// Serves WEB_DIR itself (python3's http.server on 127.0.0.1) and checks:
// - the loading bar counts the bytes of the program and the pack against
//   files.json's sizes (on a network slowed to 2 MB/s);
// - bad address options are named on the start screen with what they
//   take, and the show still starts without them; the scene list there is
//   the desktop's --list-scenes, and the address follows the scene playing;
// - the volume keys, M, I, P and ? show their feedback over the picture
//   (the program's on-screen display), the picture is drawn 1:1 at its fitted size
//   and I gives whole factors, a block per frame pixel; at the end the audio
//   context no longer runs, and "Play again" (a real click) plays the show
//   again: its canvas is the desktop's frame of the same show time;
// - #scene=tunnel starts at the tunnel: its first frame is the desktop's
//   --start tunnel first frame, pixel for pixel;
// - start=rotating-texture: every scene starts and ends at the ms of the
//   desktop's headless --start rotating-texture run;
// - a hidden tab pauses the show and its music, and shown again it plays on;
// - a damaged pack or a single file dropped on the page is refused in words
//   naming the dropped file;
// - on a 375x667 touch screen a tap starts the show, a tap brings up the
//   control bar, and its buttons pause and stop the show;
// - with the server stopped and the network off, a reload plays from the
//   service worker's copy;
// - opened from file://, the page says how to serve it.
// With BROVANEL_WEB_SHOTS=DIR it keeps screenshots there: the loading bar,
// the start screen, the OSD, the key help, the end, the phone's start
// screen and control bar, the file:// page.
// Exits 1 when a check failed; every check runs.
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";

import { openChromium, sleep } from "./chromium.mjs";
import { desktopRun, differingPixels } from "./desktop_frames.mjs";

const [chromium, webDir, workDir, desktopProgram, packDir] = process.argv.slice(2);
const shots = process.env.BROVANEL_WEB_SHOTS || "";
const failures = [];
function fail(text) {
  failures.push(text);
  console.log("FAIL: " + text);
}
async function check(name, body) {
  try {
    await body();
  } catch (error) {
    fail(name + ": " + error.message);
  }
}

// --- the server ---------------------------------------------------------------------
async function freePort() {
  const net = await import("node:net");
  return new Promise((resolve) => {
    const server = net.createServer();
    server.listen(0, "127.0.0.1", () => {
      const port = server.address().port;
      server.close(() => resolve(port));
    });
  });
}
const port = await freePort();
const server = spawn("python3", ["-m", "http.server", String(port), "--bind", "127.0.0.1", "--directory", webDir],
                     { stdio: "ignore" });
function stopServer() {
  if (server.exitCode === null && server.signalCode === null) server.kill();
}
const base = `http://127.0.0.1:${port}/`;
for (let i = 0; ; ++i) {
  try {
    if ((await fetch(base + "index.html")).ok) break;
  } catch { /* not yet */ }
  if (i > 100) throw new Error("the http.server did not answer on port " + port);
  await sleep(100);
}

const browser = await openChromium(chromium, "1024,800");
const { send, evaluate, pressKey, waitFor, waitForConsole, consoleLines } = browser;
async function shot(name) {
  if (!shots) return;
  const picture = await send("Page.captureScreenshot", { format: "png" });
  fs.writeFileSync(path.join(shots, name), Buffer.from(picture.data, "base64"));
}
async function open(address) {
  const from = consoleLines.length;
  await send("Page.navigate", { url: address });
  await waitForConsole(/^brovanel-page: ready/, 180000, "the page at " + address + " to be ready", from);
}
async function start(how) {
  const from = consoleLines.length;
  await how();
  await waitForConsole(/^brovanel-page: first frame/, 120000, "the first frame", from);
  return from;
}
async function endWithEscape(from) {
  await pressKey("Escape", "Escape", 27);
  const end = await waitForConsole(/^brovanel-page: the show ended/, 120000, "the end after Escape", from);
  if (!/status 0$/.test(end)) fail("after Escape: " + end);
}
const visible = (id) => evaluate(`!document.getElementById(${JSON.stringify(id)}).hidden`);
const text = (id) => evaluate(`document.getElementById(${JSON.stringify(id)}).textContent`);
const showTime = "Module._web_show_time_ms()";
const audioState = "Module.brovanelAudio ? Module.brovanelAudio.state : 'none'";
// A real click (or tap) at the middle of an element, through the browser's input.
async function press(id, touch) {
  const box = await evaluate(`(function() {
    var r = document.getElementById(${JSON.stringify(id)}).getBoundingClientRect();
    return {x: r.left + r.width / 2, y: r.top + r.height / 2};
  })()`);
  if (touch) {
    await send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x: box.x, y: box.y }] });
    await send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    return;
  }
  for (const type of ["mousePressed", "mouseReleased"])
    await send("Input.dispatchMouseEvent", { type, x: box.x, y: box.y, button: "left", clickCount: 1 });
}
// The first frame put on the canvas from show time `ms` on, as the page
// put it: {ms, width, height, pixels}.
async function grabFrameFrom(ms) {
  await evaluate(`window.brovanelGrab = null; Module.onFramePut = function(shown) {
    if (window.brovanelGrab || shown < ${ms}) return;
    var c = Module.brovanelFrame.canvas, d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    var s = ""; for (var i = 0; i < d.length; i += 0x8000) s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
    window.brovanelGrab = {ms: shown, width: c.width, height: c.height, pixels: btoa(s)};
  }; true`);
}
async function grabbed() {
  await waitFor("!!window.brovanelGrab", (g) => g, 120000, "the frame asked for");
  const grab = await evaluate("window.brovanelGrab");
  return { ...grab, pixels: Buffer.from(grab.pixels, "base64") };
}
function sameAsDesktop(what, grab, run) {
  const frame = run.frameAt(grab.ms);
  if (!frame) {
    fail(`${what}: the desktop has no frame at ${grab.ms} ms`);
    return;
  }
  const differing = differingPixels(grab.pixels, 4, grab.width, grab.height, frame);
  console.log(`${what}: the page's frame of ${grab.ms} ms against ${frame.name}: ${differing} pixels differ`);
  if (differing !== 0) fail(`${what}: the page's frame of ${grab.ms} ms is not the desktop's`);
}

let status = 0;
try {
  const sizes = JSON.parse(fs.readFileSync(path.join(webDir, "files.json"), "utf8")).files;
  const loaded = ["brovanel.wasm", "music-engine.wasm", "pack/BROVANEL.DAT", "pack/BROVANEL.S3M"];
  const loadedBytes = loaded.reduce((sum, f) => sum + sizes[f], 0);
  const megabytes = (bytes) => (bytes / 1048576).toFixed(1) + " MB";

  // --- the loading bar -------------------------------------------------------------
  await check("loading bar", async () => {
    await send("Network.enable");
    await send("Network.setCacheDisabled", { cacheDisabled: true });
    await send("Network.emulateNetworkConditions", { offline: false, latency: 20, downloadThroughput: 2000000,
                                                    uploadThroughput: 2000000 });
    await send("Page.navigate", { url: base + "index.html" });
    // The text and the bar read together, in one turn of the page: a busy
    // machine may finish loading between two separate reads.
    const midway = await waitFor(`({text: document.getElementById("status").textContent,
                                    bar: document.getElementById("progress").value})`,
                                 (v) => /\((\d+)%\)/.test(v.text) && Number(/\((\d+)%\)/.exec(v.text)[1]) >= 10 &&
                                        Number(/\((\d+)%\)/.exec(v.text)[1]) < 100, 120000,
                                 "the loading bar between 10% and 100%");
    await shot("loading.png");
    const percent = Number(/\((\d+)%\)/.exec(midway.text)[1]);
    console.log(`loading: "${midway.text}", the bar at ${midway.bar.toFixed(2)}`);
    if (!midway.text.includes("of " + megabytes(loadedBytes)))
      fail(`the loading bar counts against "${midway.text}", not ${megabytes(loadedBytes)}`);
    if (!(midway.bar > 0 && midway.bar < 1) || Math.floor(100 * midway.bar) !== percent)
      fail(`the loading bar is at ${midway.bar} while the page says ${percent}%`);
    await waitForConsole(/^brovanel-page: ready/, 180000, "the page to be ready");
    await send("Network.emulateNetworkConditions", { offline: false, latency: 0, downloadThroughput: -1,
                                                    uploadThroughput: -1 });
    await send("Network.setCacheDisabled", { cacheDisabled: false });
  });

  // --- bad address options, the scene list, feedback, the end, replay ----------------
  const plain = desktopRun(desktopProgram, packDir, ["--seconds", "8"], workDir, "plain");
  await check("address options", async () => {
    await open(base + "index.html?size=800x600&seconds=8&colour=red");
    const problems = await text("problems");
    console.log("start screen says: " + problems);
    if (!(await visible("problems"))) fail("the start screen does not show the bad options");
    if (!/size=800x600 is left out: size takes 640x480 or 320x200/.test(problems))
      fail("the start screen does not say what size takes");
    if (!/colour=red is left out: the page takes no option colour/.test(problems))
      fail("the start screen does not name the unknown option");
    if (/seconds=8/.test(problems)) fail("a good option is named among the bad");
    const scenes = await evaluate("Array.from(document.querySelectorAll('#scenes a')).map(a => a.getAttribute('href'))");
    const desktopScenes = execFileSync(desktopProgram,
      ["--list-scenes", "--data", packDir]).toString().split("\n").map((l) => /^\s*\d+\s+(\S+)/.exec(l))
      .filter(Boolean).map((m) => "#scene=" + m[1]);
    console.log("scene links: " + scenes.join(" "));
    if (scenes.join(" ") !== desktopScenes.join(" "))
      fail("the start screen's scenes are not the desktop's: " + desktopScenes.join(" "));
    await shot("start-screen.png");
  });

  await check("feedback, end and replay", async () => {
    const from = await start(() => pressKey("Enter", "Enter", 13));
    await waitFor("location.hash", (h) => h === "#scene=title", 30000, "the address during the title");
    // Every message the page put up, with its bar's width as shown (a
    // message stays 2 s: a busy machine may poll after it has gone).
    await evaluate(`window.osdSeen = []; (function(show) {
      Module.onOsd = function(content) {
        show(content);
        if (content.message)
          osdSeen.push(document.getElementById("osd-text").textContent + " | " +
                       (document.getElementById("osd-bar").hidden ? "no bar" : document.getElementById("osd-bar-fill").style.width));
      };
    })(Module.onOsd); true`);
    const seen = (what, wanted) => waitFor("osdSeen", (list) => list.includes(wanted), 30000, "the OSD after " + what)
      .then(() => wanted);
    await pressKey("ArrowDown", "ArrowDown", 40);
    const volume = await seen("the volume key", "Volume 90% | 90%");
    await shot("osd.png");
    await pressKey("m", "KeyM", 0x4D);
    const muted = await seen("M", "Muted | 0%");
    // The picture on show is drawn at its own size in device pixels: the
    // browser shows the canvas 1:1 and scales nothing itself.
    const canvasFit = `(function() {
      var c = Module.canvas, r = window.devicePixelRatio || 1;
      return {width: c.width, height: c.height, cssWidth: Math.round(parseFloat(c.style.width) * r),
              cssHeight: Math.round(parseFloat(c.style.height) * r)};
    })()`;
    const filled = await evaluate(canvasFit);
    console.log(`the picture ${filled.cssWidth}x${filled.cssHeight}, its canvas ${filled.width}x${filled.height}`);
    if (filled.width !== filled.cssWidth || filled.height !== filled.cssHeight)
      fail(`the canvas (${filled.width}x${filled.height}) is scaled by the browser to ${filled.cssWidth}x${filled.cssHeight}`);
    // I: whole factors only, as in a window: the picture is a whole
    // multiple of the frame, each frame pixel a block of its colour (read
    // in one turn of the page, so that no new frame comes in between).
    await pressKey("i", "KeyI", 0x49);
    const scaled = await seen("I", "Whole scale factors only | no bar");
    const fit = await evaluate(`(function() {
      var c = Module.canvas, f = Module.brovanelFrame.canvas;
      var shown = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
      var frame = f.getContext("2d").getImageData(0, 0, f.width, f.height).data;
      var fx = c.width / f.width, fy = c.height / f.height, wrong = 0;
      if (fx === Math.floor(fx) && fy === Math.floor(fy))
        for (var y = 0; y < c.height; ++y)
          for (var x = 0; x < c.width; ++x) {
            var at = 4 * (y * c.width + x), from = 4 * (Math.floor(y / fy) * f.width + Math.floor(x / fx));
            if (shown[at] !== frame[from] || shown[at + 1] !== frame[from + 1] || shown[at + 2] !== frame[from + 2])
              ++wrong;
          }
      return {width: c.width, height: c.height, wrong: wrong};
    })()`);
    console.log(`after I: the picture ${fit.width}x${fit.height}, ${fit.wrong} pixels not their frame pixel's colour`);
    if (fit.width % 640 !== 0 || fit.height % 480 !== 0 || fit.wrong !== 0)
      fail(`after I the picture is ${fit.width}x${fit.height} with ${fit.wrong} pixels off, not whole factors of 640x480`);
    await pressKey("i", "KeyI", 0x49);
    await seen("I again", "Scaled to fill | no bar");
    await pressKey("p", "KeyP", 0x50);
    await waitFor("!document.getElementById('paused').hidden", (v) => v, 30000, "the pause badge after P");
    // While paused nothing is drawn again: the canvas is put no more.
    const flips = await evaluate("Module.brovanelFlips");
    await sleep(500);
    const flipsLater = await evaluate("Module.brovanelFlips");
    if (flipsLater !== flips) fail(`the paused page put ${flipsLater - flips} frames in 0.5 s`);
    // ? shows the program's key help (the show stays paused); Escape hides
    // it and the show plays on, as F1 or H would.
    await pressKey("?", "Slash", 191);
    await waitFor("!document.getElementById('help').hidden", (v) => v, 30000, "the key help after ?");
    const helpRows = await evaluate("document.querySelectorAll('#help-keys tr').length");
    const helpTitle = await text("help-title");
    if (helpRows < 8) fail(`the key help lists ${helpRows} keys`);
    await shot("help.png");
    await pressKey("Escape", "Escape", 27);
    await waitFor("document.getElementById('help').hidden && document.getElementById('paused').hidden", (v) => v, 30000,
                  "the key help gone and the show playing on after Escape");
    console.log(`key help: "${helpTitle}", ${helpRows} keys`);
    console.log(`feedback: "${volume}", "${muted}", "${scaled}", the pause badge, the key help`);
    const end = await waitForConsole(/^brovanel-page: the show ended/, 120000, "the end of the show", from);
    if (!/status 0$/.test(end)) fail(end);
    await waitFor("!document.getElementById('end').hidden", (v) => v, 30000, "the end screen");
    const state = await waitFor(audioState, (s) => s !== "running", 30000, "the audio context after the end");
    const endLinks = await evaluate("document.querySelectorAll('#end-scenes a').length");
    console.log(`at the end: the audio context ${state}, ${endLinks} scene links`);
    if (endLinks !== 8) fail(`the end screen lists ${endLinks} scenes`);
    await shot("end.png");
    await grabFrameFrom(3000);
    const again = await start(() => press("again"));
    sameAsDesktop("played again", await grabbed(), plain);
    await endWithEscape(again);
  });

  // --- #scene=tunnel -----------------------------------------------------------------------
  await check("#scene=tunnel", async () => {
    const tunnel = desktopRun(desktopProgram, packDir, ["--start", "tunnel", "--seconds", "60"], workDir, "tunnel");
    await open(base + "index.html?seconds=60#scene=tunnel");
    const from = await text("from");
    if (!/tunnel/.test(from)) fail("the start screen does not say it starts at the tunnel: " + from);
    await grabFrameFrom(0);
    const started = await start(() => pressKey("Enter", "Enter", 13));
    const grab = await grabbed();
    if (grab.ms !== tunnel.frames[0].ms)
      fail(`the page's first frame is of ${grab.ms} ms, the desktop's --start tunnel first of ${tunnel.frames[0].ms} ms`);
    sameAsDesktop("#scene=tunnel", grab, tunnel);
    const hash = await evaluate("location.hash");
    if (hash !== "#scene=tunnel") fail("during the tunnel the address ends in " + hash);
    await endWithEscape(started);
  });

  // --- start=rotating-texture: the scenes end as on the desktop -----------------------------
  // After the fast-forward the music worker takes the song up at the very frame the show has
  // reached (here the first of a 5 ms chunk of the song, the farthest from the chunk's end):
  // every scene starts and ends at the ms of the desktop's headless --start run, the rotating
  // texture's end on its cue included.
  await check("start=rotating-texture", async () => {
    const desk = desktopRun(desktopProgram, packDir, ["--start", "rotating-texture", "--seconds", "24"], workDir,
                            "rotating-texture");
    await open(base + "index.html?seconds=24&start=rotating-texture");
    const started = await start(() => pressKey("Enter", "Enter", 13));
    const end = await waitForConsole(/^brovanel-page: the show ended/, 120000, "the end of the show", started);
    if (!/status 0$/.test(end)) fail("start=rotating-texture: " + end);
    const sceneLine = /^brovanel: \[\s*(\d+)\.(\d{3}) s\] (start \S+|end \S+: .*)$/;
    const scenes = (lines) => lines.map((line) => sceneLine.exec(line)).filter(Boolean)
      .map((m) => `${m[3]} @${Number(m[1]) * 1000 + Number(m[2])}`);
    const deskScenes = scenes(desk.log.split("\n")), pageScenes = scenes(consoleLines.slice(started));
    console.log("start=rotating-texture: desktop " + deskScenes.join(", "));
    console.log("start=rotating-texture: page    " + pageScenes.join(", "));
    if (!deskScenes.some((s) => /^end rotating-texture: cue \d+ @/.test(s)))
      fail("start=rotating-texture: the desktop's rotating texture does not end on a cue");
    if (pageScenes.join(", ") !== deskScenes.join(", "))
      fail("start=rotating-texture: the page's scenes do not start and end at the desktop's ms");
  });

  // --- a hidden tab ----------------------------------------------------------------------------
  await check("hidden tab", async () => {
    await open(base + "index.html?seconds=60");
    const started = await start(() => pressKey("Enter", "Enter", 13));
    await waitFor(audioState, (s) => s === "running", 30000, "the audio context");
    const { targetId } = await send("Target.createTarget", { url: "about:blank" });
    const hidden = await evaluate("document.visibilityState");
    await waitFor(audioState, (s) => s === "suspended", 30000, "the audio context in a hidden tab");
    await waitFor("!document.getElementById('paused').hidden", (v) => v, 30000, "the show paused in a hidden tab");
    const stood = await evaluate(showTime);
    await sleep(1500);
    const still = await evaluate(showTime);
    await send("Target.closeTarget", { targetId });
    await waitFor(audioState, (s) => s === "running", 30000, "the audio context shown again");
    const moved = await waitFor(showTime, (ms) => ms > still, 30000, "the show's time shown again");
    console.log(`hidden tab (${hidden}): the audio context suspended, the show's time ${stood} and ${still} ms ` +
                `1.5 s later; shown again, running, at ${moved} ms`);
    if (still !== stood) fail(`the show's time moved from ${stood} to ${still} ms in a hidden tab`);
    await endWithEscape(started);
  });

  // --- dropped packs that cannot play ----------------------------------------------------
  await check("dropped packs", async () => {
    const drop = (files) => evaluate(`(async function() {
      var transfer = new DataTransfer(), files = ${JSON.stringify(files)};
      for (var i = 0; i < files.length; ++i) {
        var bytes = new Uint8Array(await (await fetch("pack/" + files[i].from)).arrayBuffer());
        if (files[i].cut) bytes = bytes.subarray(0, files[i].cut);
        transfer.items.add(new File([bytes], files[i].name));
      }
      document.dispatchEvent(new DragEvent("drop", {dataTransfer: transfer, bubbles: true, cancelable: true}));
      return true;
    })()`);
    await open(base + "index.html");
    await drop([{ from: "BROVANEL.DAT", name: "brovanel.dat", cut: 100000 }, { from: "BROVANEL.S3M", name: "brovanel.s3m" }]);
    const damaged = await waitFor("document.getElementById('status').textContent", (t) => /brovanel\.dat/.test(t), 60000,
                                  "the start screen on a damaged pack");
    console.log("a damaged pack: " + damaged);
    if (/\/dropped\/|\/data\//.test(damaged)) fail("the message names the page's own folder: " + damaged);
    if (!/use the default pack/.test(damaged)) fail("the message does not say what to do: " + damaged);
    if ((await text("pack")) !== "default pack") fail("a damaged pack was taken");
    await drop([{ from: "BROVANEL.S3M", name: "brovanel.s3m" }]);
    const single = await waitFor("document.getElementById('status').textContent", (t) => /both files/.test(t), 60000,
                                 "the start screen on a single file");
    console.log("a single file: " + single);
    const started = await start(() => pressKey("Enter", "Enter", 13));
    await drop([{ from: "BROVANEL.S3M", name: "brovanel.s3m" }]);
    await waitFor("!document.getElementById('message').hidden", (v) => v, 60000, "a message on a single file during the show");
    console.log("a single file during the show: " + (await text("message")).replace(/\n+/g, " / "));
    await endWithEscape(started);
  });

  // --- a phone ----------------------------------------------------------------------------
  await check("phone", async () => {
    await send("Emulation.setDeviceMetricsOverride", { width: 375, height: 667, deviceScaleFactor: 2, mobile: true });
    await send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
    await open(base + "index.html?seconds=60");
    await shot("phone-start.png");
    const started = await start(() => press("play", true));
    await sleep(500);
    await press("stage", true);
    await waitFor("!document.getElementById('touchbar').hidden", (v) => v, 30000, "the control bar after a tap");
    await shot("phone-controls.png");
    await press("touch-pause", true);
    await waitFor(audioState, (s) => s === "suspended", 30000, "the audio context after the bar's Pause");
    await press("touch-pause", true);
    await waitFor(audioState, (s) => s === "running", 30000, "the audio context after the bar's Pause again");
    await press("touch-stop", true);
    const end = await waitForConsole(/^brovanel-page: the show ended/, 60000, "the end after the bar's Stop", started);
    if (!/status 0$/.test(end)) fail("after the bar's Stop: " + end);
    console.log("phone: a tap started the show; the bar came up on a tap, paused, played on and stopped it");
    await send("Emulation.clearDeviceMetricsOverride");
    await send("Emulation.setTouchEmulationEnabled", { enabled: false });
  });

  // --- offline -------------------------------------------------------------------------------
  await check("offline", async () => {
    await open(base + "index.html?seconds=3");
    await waitFor("navigator.serviceWorker.controller ? 'yes' : 'no'", (v) => v === "yes", 60000,
                  "the service worker to control the page");
    const kept = await waitFor(`caches.open("brovanel").then(c => c.keys()).then(k => k.length)`, (n) => n >= 16, 60000,
                               "the service worker's copy");
    stopServer();
    await send("Network.enable");
    await send("Network.emulateNetworkConditions", { offline: true, latency: 0, downloadThroughput: -1,
                                                    uploadThroughput: -1 });
    await open(base + "index.html?seconds=3");
    const started = await start(() => pressKey("Enter", "Enter", 13));
    const end = await waitForConsole(/^brovanel-page: the show ended/, 120000, "the offline show's end", started);
    console.log(`offline: ${kept} files kept; with the server stopped and the network off the page played, ${end}`);
    if (!/status 0$/.test(end)) fail("offline: " + end);
    await send("Network.emulateNetworkConditions", { offline: false, latency: 0, downloadThroughput: -1,
                                                    uploadThroughput: -1 });
  });

  // --- file:// ---------------------------------------------------------------------------------
  await check("file://", async () => {
    await send("Page.navigate", { url: "file://" + path.resolve(webDir, "index.html") });
    const said = await waitFor("document.getElementById('status').textContent", (t) => /served over http/.test(t), 30000,
                               "the page opened from a file");
    const command = await evaluate("(document.getElementById('serve-command') || {}).textContent || ''");
    console.log(`file://: "${said}" ${command}`);
    if (!/http\.server/.test(command)) fail("opened from a file the page gives no command to serve it");
    await shot("file.png");
  });
} catch (error) {
  fail(error.message);
} finally {
  console.log("page console:\n  " + consoleLines.filter((l) => l.startsWith("brovanel-page") || l.startsWith("exception"))
    .join("\n  "));
  await browser.close();
  stopServer();
}
if (failures.length > 0) status = 1;
console.log(status === 0 ? "web: the page does what people expect" : `web: FAILED (${failures.length} checks)`);
process.exit(status);
