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
// - the timeline: a slider named "Show time" whose value text names the
//   time, the length and the scene, up when the mouse moves and down when it
//   stands still, up while paused; a drag with the mouse, the slider's keys
//   and the seeking keys on the picture (., ',', Left, Shift+Right, Ctrl+Left,
//   Page Up, Page Down, Ctrl+Right, Home) each land, paused, on the desktop's
//   frame of the landed time, pixel for pixel, with the address's #t= that
//   frame's time; a seek while playing shows the desktop's frame first, the
//   music worker goes to the song's row and the title ends on its cue at the
//   desktop's ms;
// - #t=, ?t=TIME and ?t=SCENE+SECONDS (the address copied after the drag
//   among them) start on the desktop's --start first frame;
// - start=rotating-texture: every scene starts and ends at the ms of the
//   desktop's headless --start rotating-texture run;
// - a hidden tab pauses the show and its music, and shown again it plays on;
// - bad addresses (%-escapes that spell no UTF-8 in the query and after #scene=
//   or #t=, the names of Object's own properties, a control character, values of
//   5000 characters, 300 parts) each named on the start screen, which comes up
//   ready with its scenes, and the show starts without them; a start past the
//   show's end ends it at once with the end screen;
// - a damaged pack or a single file dropped on the page is refused in words
//   naming the dropped file and the desktop's fault for it, before the show
//   and during it (in a notice, the show playing on); a good pack dropped
//   during the show brings the start screen with it; a dropped file larger
//   than the desktop reads (sparse files one byte over) is refused in the
//   desktop's words without being read, one at the limit is read;
// - on the start screen Tab, F5, Ctrl+R, Ctrl+L, Ctrl+F and other keys are
//   the browser's (the page takes none of them and the show does not
//   start; Tab moves the focus), and Space starts the show;
// - on a 375x667 touch screen a tap on Play starts the show, a tap brings up
//   the control bar, its buttons pause, mute and stop the show, and their
//   labels follow: Play while paused, Unmute while muted;
// - with the server stopped and the network off, a reload plays from the
//   service worker's copy;
// - opened from file://, the page says how to serve it.
// With BROVANEL_WEB_SHOTS=DIR it keeps screenshots there: the loading bar,
// the start screen, the OSD, the key help, the end, the timeline, the start
// screen of a hostile address, a dropped pack's notice over the show, the
// phone's start screen and control bar, the file:// page.
// BROVANEL_WEB_CHECKS (names between |) runs only those checks.
// Exits 1 when a check failed; every check runs.
import { execFileSync, spawn, spawnSync } from "node:child_process";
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
// BROVANEL_WEB_CHECKS="timeline|#t= and t=" runs only the checks named.
const only = process.env.BROVANEL_WEB_CHECKS ? process.env.BROVANEL_WEB_CHECKS.split("|") : null;
async function check(name, body) {
  if (only && !only.includes(name)) {
    console.log("(left out: " + name + ")");
    return;
  }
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
// Brings the control bar up with a tap on the picture, away from the timeline.
async function tapForTouchBar() {
  await press("screen", true);
  await waitFor("!document.getElementById('touchbar').hidden", (v) => v, 30000, "the control bar after a tap");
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
  // The first 110 s, for the seeks.
  let longRun = null;
  const long = () => longRun || (longRun = desktopRun(desktopProgram, packDir, ["--seconds", "110"], workDir, "long"));
  await check("address options", async () => {
    await open(base + "index.html?size=800x600&seconds=8&colour=red&t=2:75");
    const problems = await text("problems");
    console.log("start screen says: " + problems);
    if (!(await visible("problems"))) fail("the start screen does not show the bad options");
    if (!/size=800x600 is left out: size takes 640x480 or 320x200/.test(problems))
      fail("the start screen does not say what size takes");
    if (!/colour=red is left out: the page takes no option colour/.test(problems))
      fail("the start screen does not name the unknown option");
    if (!/t=2:75 is left out: t "2:75": /.test(problems)) fail("the start screen does not say what is wrong with t=2:75");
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

  // --- hostile addresses ---------------------------------------------------------------
  // Whatever the address, the start screen comes up ready with its eight scenes and names
  // each part it leaves out, quoting it; nothing throws. One of them then plays.
  await check("hostile addresses", async () => {
    const long = "9".repeat(5000);
    const cases = [
      { address: "#scene=%", said: [/#scene=% is left out: the start after #scene= is not %-escaped UTF-8/] },
      { address: "#t=%E0%A4%A", said: [/#t=%E0%A4%A is left out: the start after #t= is not %-escaped UTF-8/] },
      { address: "?t=%E0%A4%A&seconds=%&%ZZ=1", said: [/^t=%E0%A4%A is left out: its value is not %-escaped/m,
        /^seconds=% is left out: its value/m, /^%ZZ=1 is left out: its name/m] },
      { address: "?constructor=x&__proto__=x&toString=x&hasOwnProperty=1&valueOf=&block=__proto__",
        said: ["constructor", "__proto__", "toString", "hasOwnProperty", "valueOf"].map((name) =>
          new RegExp("^" + name + "=\\S* is left out: the page takes no option " + name + " ", "m"))
          .concat([/^block=__proto__ is left out: block is a test option/m]) },
      { address: "#t=-1", said: [/#t=-1 is left out: #t "-1": a time cannot be negative/] },
      { address: "#t=1e9", said: [/#t=1e9 is left out: #t "1e9": a time needs a colon or s/] },
      { address: "?t=99999999999&start=" + encodeURIComponent("tunnel\u0000+1"),
        said: [/^t=99999999999 is left out: t "99999999999": scenes are numbered 1 to 8/m, /^start=tunnel\\x00\+1 is left out: the value holds a control character\.$/m] },
      { address: "?t=" + long + "#t=" + long, said: [/^t=9{78}\u2026 \(5002 characters\) is left out: the value is 5000 characters long; the page takes at most 1000\.$/m,
        /^#t=9{77}\u2026 \(5003 characters\) is left out: the value is 5000 characters/m] },
      { address: "?" + Array.from({ length: 300 }, (_, i) => "x" + i + "=1").join("&"),
        said: [/^x0=1 is left out/m, /^x5=1 is left out/m, /^\u2026 and 95 more such\.$/m] },
    ];
    for (const c of cases) {
      await send("Page.navigate", { url: "about:blank" });
      const from = consoleLines.length;
      await send("Page.navigate", { url: base + "index.html" + c.address });
      await waitForConsole(/^brovanel-page: ready/, 60000, "the page to be ready at " + c.address.slice(0, 80), from);
      const said = await evaluate("Array.from(document.querySelectorAll('#problems li')).map((li) => li.textContent).join('\\n')");
      const scenes = await evaluate("document.querySelectorAll('#scenes a').length");
      const thrown = consoleLines.slice(from).filter((l) => l.startsWith("exception"));
      console.log(`${c.address.slice(0, 60)}: ${scenes} scenes, the start screen says: ${said.slice(0, 300).replace(/\n/g, " / ")}`);
      if (!(await visible("prompt")) || scenes !== 8) fail(`${c.address.slice(0, 60)}: no Play prompt or ${scenes} scenes`);
      if (thrown.length > 0) fail(`${c.address.slice(0, 60)}: ${thrown.join("; ")}`);
      for (const wanted of c.said)
        if (!wanted.test(said)) fail(`${c.address.slice(0, 60)}: the start screen does not say ${wanted}`);
    }
    await shot("hostile-address.png");
    // The show starts without what was left out.
    await send("Page.navigate", { url: "about:blank" });
    await open(base + "index.html?constructor=x&__proto__=x&seconds=2#scene=%");
    const started = await start(() => pressKey("Enter", "Enter", 13));
    const end = await waitForConsole(/^brovanel-page: the show ended/, 60000, "the end of the 2 s show", started);
    if (!/status 0$/.test(end)) fail("after a hostile address: " + end);
    const args = consoleLines.slice(started).find((l) => /^brovanel-page: starting:/.test(l)) || "";
    console.log("after a hostile address: " + args + "; " + end);
    if (/--start|__proto__|constructor/.test(args)) fail("a part left out reached the program: " + args);
    // A start past the show's end is the program's to take: the show ends at once, with
    // the end screen, as the desktop's does (status 0, no frame).
    await open(base + "index.html#t=99:59:59.999");
    const late = consoleLines.length;
    await pressKey("Enter", "Enter", 13);
    const lateEnd = await waitForConsole(/^brovanel-page: the show ended/, 120000, "the end of a show started past its end", late);
    if (!/status 0$/.test(lateEnd)) fail("#t=99:59:59.999: " + lateEnd);
    await waitFor("!document.getElementById('end').hidden", (v) => v, 30000, "the end screen after #t=99:59:59.999");
    console.log("#t=99:59:59.999: " + lateEnd + ", the end screen up");
  });

  await check("feedback, end and replay", async () => {
    // The 8 s show the desktop's plain run plays, on a page of its own.
    await open(base + "index.html?seconds=8");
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

  // --- the timeline and the seeking keys ----------------------------------------------------
  // The slider's accessible name and value text, when it is up; a drag on it (a real mouse),
  // the keyboard on it and the seeking keys on the picture, each landing on the desktop's
  // frame of the landed time, pixel for pixel, with the address following; a seek while
  // playing lands on the desktop's frame too, the music worker goes to the row and the cues
  // after it come at the desktop's ms.
  let copiedAddress = "";
  await check("timeline", async () => {
    const desk = long();
    const byNumber = new Map(desk.frames.map((f) => [f.number, f]));
    await open(base + "index.html?seconds=110");
    const started = await start(() => pressKey("Enter", "Enter", 13));
    // The slider as assistive tools see it.
    const { root } = await send("DOM.getDocument", { depth: 0 });
    const { nodeId } = await send("DOM.querySelector", { nodeId: root.nodeId, selector: "#timeline-slider" });
    const accessible = async () => {
      const { nodes } = await send("Accessibility.getPartialAXTree", { nodeId, fetchRelatives: false });
      const node = nodes.find((n) => !n.ignored) || nodes[0];
      return { role: node.role && node.role.value, name: node.name && node.name.value,
               value: node.value && node.value.value };
    };
    const up = "document.getElementById('timeline').classList.contains('up')";
    const valueText = "document.getElementById('timeline-slider').getAttribute('aria-valuetext')";
    await waitFor(showTime, (ms) => ms > 1500, 30000, "the show playing");
    if (await evaluate(up)) fail("the timeline is up before anything asked for it");
    for (const [x, y] of [[300, 300], [320, 310]])
      await send("Input.dispatchMouseEvent", { type: "mouseMoved", x, y });
    await waitFor(up, (v) => v, 30000, "the timeline after the mouse moved");
    // The role, the name and the value as the browser's accessibility tree has them (its
    // DevTools view leaves aria-valuetext out: that is read from the element).
    const node = await accessible();
    const readsTime = (text) => /^0:0\d\.\d of 4:28\.8, title$/.test(text || "");
    const firstText = await waitFor(valueText, readsTime, 30000, "the value text");
    const laterText = await waitFor(valueText, (v) => readsTime(v) && v !== firstText, 30000, "the value text to change");
    const valueNow = await evaluate("Number(document.getElementById('timeline-slider').getAttribute('aria-valuenow'))");
    console.log(`timeline: a ${node.role} named "${node.name}" at ${node.value} ms, "${firstText}", then "${laterText}"`);
    if (node.role !== "slider" || node.name !== "Show time") fail(`the timeline is a ${node.role} named "${node.name}"`);
    if (!(node.value > 0 && node.value <= valueNow)) fail(`the slider's value is ${node.value}, then ${valueNow} ms`);
    await shot("timeline.png");
    await waitFor(up, (v) => !v, 30000, "the timeline to go down after the mouse stood still");

    // The frame on the canvas, its show time and the address, read in one turn of the page.
    const onCanvas = async () => {
      const got = await evaluate(`(function() {
        var c = Module.brovanelFrame.canvas, d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
        var s = ""; for (var i = 0; i < d.length; i += 0x8000) s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
        return {ms: Module.brovanelShownMs, samples: Module.brovanelShownSamples, width: c.width, height: c.height,
                pixels: btoa(s), hash: location.hash, value: ${valueText}};
      })()`);
      return { ...got, pixels: Buffer.from(got.pixels, "base64") };
    };
    // The address of a frame: #t= its show time to the ms, rounded up.
    const addressOf = (samples) => {
      const ms = Math.ceil(samples / 48);
      return `#t=${Math.floor(ms / 60000)}:${String(Math.floor(ms / 1000) % 60).padStart(2, "0")}.${String(ms % 1000).padStart(3, "0")}`;
    };
    // Holds the frame on the (paused) canvas against the desktop frame `expected`.
    const holdAgainst = (what, grab, expected) => {
      if (!expected) {
        fail(`${what}: the desktop has no such frame`);
        return;
      }
      sameAsDesktop(what, grab, desk);
      if (grab.ms !== expected.ms) fail(`${what}: the page shows the frame of ${grab.ms} ms, the desktop's is of ${expected.ms} ms`);
      if (grab.hash !== addressOf(grab.samples)) fail(`${what}: the address ends in ${grab.hash}, not ${addressOf(grab.samples)}`);
    };
    const landings = "timeline.landings";
    // Waits for the next landing after `before` landings (the show is paused: the frame stays).
    const landed = async (before, what) => {
      await waitFor(`${landings} > ${before} && timeline.target < 0 && !page.addressDue`, (v) => v, 60000, what);
      return onCanvas();
    };
    // Every seek the slider asks for, with the count of landings then.
    await evaluate(`window.seeksAsked = []; (function(seek) {
      window.seekTo = function(ms, final) { seeksAsked.push([ms, final, ${landings}]); return seek(ms, final); };
    })(window.seekTo); true`);

    // P: the timeline comes up and stays; the address is the frame on screen's.
    await pressKey("p", "KeyP", 0x50);
    await waitFor(`${up} && !document.getElementById('paused').hidden`, (v) => v, 30000, "the timeline after P");
    await waitFor(audioState, (s) => s === "suspended", 30000, "the audio context after P");
    await evaluate(`window.audioStates = [];
      Module.brovanelAudio.addEventListener("statechange", function() { audioStates.push(Module.brovanelAudio.state); });
      true`);
    const paused = await onCanvas();
    holdAgainst("paused", paused, desk.frames.find((f) => f.ms === paused.ms));
    await sleep(2500);
    if (!(await evaluate(up))) fail("the paused show's timeline went down");

    // A drag with the mouse from 8% to 12% of the bar: it seeks as it goes, and lands where let go.
    const bar = await evaluate(`(function() {
      var r = document.getElementById("timeline-slider").getBoundingClientRect();
      return {left: r.left + 7, width: r.width - 14, y: r.top + r.height / 2};
    })()`);
    const along = (fraction) => bar.left + fraction * bar.width;
    await send("Input.dispatchMouseEvent", { type: "mousePressed", x: along(0.08), y: bar.y, button: "left", clickCount: 1 });
    for (const fraction of [0.09, 0.10, 0.11, 0.12]) {
      await send("Input.dispatchMouseEvent", { type: "mouseMoved", x: along(fraction), y: bar.y, button: "left", buttons: 1 });
      await sleep(50);
    }
    await send("Input.dispatchMouseEvent", { type: "mouseReleased", x: along(0.12), y: bar.y, button: "left", clickCount: 1 });
    await waitFor("seeksAsked.some((s) => s[1])", (v) => v, 30000, "the seek on release");
    const drag = await evaluate("seeksAsked");
    const release = drag[drag.length - 1];
    console.log(`the drag asked for ${drag.map((s) => s[0] + (s[1] ? " (let go)" : "")).join(", ")} ms`);
    if (drag.filter((s) => !s[1]).length < 2) fail("the drag did not seek as it moved");
    if (!release[1] || drag.filter((s) => s[1]).length !== 1) fail("the drag did not seek once where it was let go");
    const dragged = await landed(release[2], "the drag's landing");
    holdAgainst("a drag on the timeline", dragged, desk.onScreenAt(release[0]));
    if (!/^0:3\d\.\d of 4:28\.8, gallery$/.test(dragged.value)) fail(`after the drag the value text reads "${dragged.value}"`);
    copiedAddress = dragged.hash;
    await shot("timeline-drag.png");
    if (await evaluate("document.activeElement === Module.canvas") !== true)
      fail("after the drag the keys do not go back to the picture");

    // The keyboard on the slider: Right moves it 5 s without seeking, Enter seeks there.
    await evaluate("document.getElementById('timeline-slider').focus(), seeksAsked = [], true");
    await pressKey("ArrowRight", "ArrowRight", 39);
    const moved = await evaluate(`[Number(document.getElementById('timeline-slider').getAttribute('aria-valuenow')),
                                    ${valueText}, seeksAsked.length]`);
    if (moved[0] !== dragged.ms + 5000 || moved[2] !== 0)
      fail(`Right on the slider at ${dragged.ms} ms made it ${moved[0]} ms with ${moved[2]} seeks`);
    await pressKey("Enter", "Enter", 13);
    const asked = await waitFor("seeksAsked", (s) => s.length === 1, 30000, "the seek on Enter");
    const entered = await landed(asked[0][2], "the landing after Enter");
    holdAgainst("Right and Enter on the slider", entered, desk.onScreenAt(asked[0][0]));
    console.log(`the slider's keys: "${moved[1]}", landed at ${entered.ms} ms`);

    // The seeking keys on the picture, each from where the last landed.
    await evaluate("Module.canvas.focus(), true");
    const numberOf = (grab) => (desk.frames.find((f) => f.ms === grab.ms) || { number: -1 }).number;
    const firstOf = (scene) => desk.frames.find((f) => f.scene === scene);
    const keys = [
      { what: ".", key: ".", code: "Period", vk: 190, to: (n) => byNumber.get(n + 1) },
      { what: ",", key: ",", code: "Comma", vk: 188, to: (n) => byNumber.get(n - 1) },
      { what: "Left", key: "ArrowLeft", code: "ArrowLeft", vk: 37, to: (n) => byNumber.get(n - 300) },
      { what: "Shift+Right", key: "ArrowRight", code: "ArrowRight", vk: 39, modifiers: 8, to: (n) => byNumber.get(n + 1800) },
      { what: "Ctrl+Left", key: "ArrowLeft", code: "ArrowLeft", vk: 37, modifiers: 2, to: () => firstOf("tunnel") },
      { what: "Page Up", key: "PageUp", code: "PageUp", vk: 33, to: () => firstOf("gallery") },
      { what: "Page Down", key: "PageDown", code: "PageDown", vk: 34, to: () => firstOf("tunnel") },
      { what: "Ctrl+Right", key: "ArrowRight", code: "ArrowRight", vk: 39, modifiers: 2, to: () => firstOf("rotating-texture") },
      { what: "Home", key: "Home", code: "Home", vk: 36, to: () => desk.frames[0] },
    ];
    let at = entered;
    const landedAt = [];
    for (const step of keys) {
      const before = await evaluate(landings);
      const expected = step.to(numberOf(at));
      for (const type of ["keyDown", "keyUp"])
        await send("Input.dispatchKeyEvent", { type, key: step.key, code: step.code, windowsVirtualKeyCode: step.vk,
                                               modifiers: step.modifiers || 0 });
      at = await landed(before, "the landing after " + step.what);
      holdAgainst(step.what, at, expected);
      landedAt.push(`${step.what} ${at.ms}`);
    }
    console.log("the keys landed at: " + landedAt.join(", ") + " ms");
    // The paused show's seeks reopened the music worker each time, unheard: the audio
    // context never ran meanwhile.
    const contextStates = await evaluate("audioStates.join(' ') || 'none'");
    if (/running/.test(contextStates)) fail(`while paused the seeks let the music be heard: ${contextStates}`);

    // Playing: P, then 10 s on the slider and Enter. The first frame after the landing is the
    // desktop's; the worker goes to the song's row; the title ends on its cue at the desktop's ms.
    await pressKey("p", "KeyP", 0x50);
    await waitFor("document.getElementById('paused').hidden", (v) => v, 30000, "the show playing on after P");
    await evaluate(`window.afterLanding = null; (function(shown) {
      var from = ${landings} + 1;
      Module.onFrameShown = function(samples) {
        shown(samples);
        if (window.afterLanding || ${landings} < from) return;
        var c = Module.brovanelFrame.canvas, d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
        var s = ""; for (var i = 0; i < d.length; i += 0x8000) s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
        window.afterLanding = {ms: Module.brovanelShownMs, width: c.width, height: c.height, pixels: btoa(s)};
      };
    })(Module.onFrameShown); true`);
    const fromConsole = consoleLines.length;
    await evaluate("document.getElementById('timeline-slider').focus(), true");
    for (const [key, code, vk] of [["Home", "Home", 36], ["ArrowRight", "ArrowRight", 39], ["ArrowRight", "ArrowRight", 39],
                                    ["Enter", "Enter", 13]])
      await pressKey(key, code, vk);
    await waitFor("!!window.afterLanding", (v) => v, 60000, "the first frame after the landing while playing");
    const playing = await evaluate("window.afterLanding");
    sameAsDesktop("a seek while playing", { ...playing, pixels: Buffer.from(playing.pixels, "base64") }, desk);
    if (playing.ms !== desk.onScreenAt(10000).ms)
      fail(`the seek to 10 s while playing first showed the frame of ${playing.ms} ms, not ${desk.onScreenAt(10000).ms} ms`);
    const opened = await waitForConsole(/^brovanel-page: the music worker loaded the song/, 30000, "the music after the seek",
                                        fromConsole);
    console.log("after the seek while playing: " + opened);
    if (!/from its row \d+\.\d+ /.test(opened)) fail("after a seek the music worker did not go to the song's row");
    const titleEnd = await waitForConsole(/^brovanel: \[\s*\d+\.\d{3} s\] end title/, 60000, "the title's end", fromConsole);
    const deskEnd = desk.log.split("\n").find((l) => /\] end title/.test(l));
    console.log(`the title's end after the seek: "${titleEnd}"; the desktop's: "${deskEnd}"`);
    if (titleEnd.replace(/^brovanel: /, "") !== deskEnd.replace(/^brovanel: /, ""))
      fail("after a seek the title does not end on its cue at the desktop's ms");
    await endWithEscape(started);
  });

  // --- #t= and t=: a start at a time -------------------------------------------------------
  // The first frame is the desktop's --start first frame: the address copied after the drag
  // above (so that a copied address shows that very frame), a time in the query, and a scene
  // and seconds whose + stays a plus.
  await check("#t= and t=", async () => {
    const cases = [
      { address: "index.html?seconds=20" + (copiedAddress || "#t=0:32.034"), start: (copiedAddress || "#t=0:32.034").slice(3) },
      { address: "index.html?t=1:02.5&seconds=20", start: "1:02.5" },
      { address: "index.html?seconds=20&t=tunnel+2.5", start: "tunnel+2.5" },
    ];
    for (const c of cases) {
      const desk = desktopRun(desktopProgram, packDir, ["--start", c.start, "--seconds", "20"], workDir,
                              "start-" + c.start.replace(/[^0-9a-z]/g, "-"));
      await open(base + c.address);
      const said = await text("from");
      if (!said.includes(c.start)) fail(`${c.address}: the start screen says "${said}"`);
      await grabFrameFrom(0);
      const started = await start(() => pressKey("Enter", "Enter", 13));
      const grab = await grabbed();
      if (grab.ms !== desk.frames[0].ms)
        fail(`${c.address}: the page's first frame is of ${grab.ms} ms, the desktop's --start ${c.start} first of ${desk.frames[0].ms} ms`);
      sameAsDesktop(c.address, grab, desk);
      const address = await evaluate("location.search + location.hash");
      console.log(`${c.address}: the address is then ${address}`);
      if (!address.includes(c.address.includes("#") ? "#t=" + c.start : "t=" + c.start))
        fail(`${c.address}: the address no longer holds the start: ${address}`);
      await endWithEscape(started);
    }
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

  // --- dropped packs ------------------------------------------------------------------------
  // The desktop's words for the fault of the pack in `folder` (after the file's name).
  const desktopFault = (folder, file) => {
    const run = spawnSync(desktopProgram, ["--headless", "--seconds", "1", "--data", folder], { timeout: 120000 });
    const said = String(run.stderr);
    const m = new RegExp(file.replace(".", "\\.") + ": (.*?)(; no music, so no cues will arrive)?$", "m").exec(said);
    if (!m) throw new Error(`the desktop says nothing of ${file} in ${folder}: ${said}`);
    return m[1];
  };
  // A pack made from the default one in a folder of its own: {dat, s3m} each {cut} or {size}
  // (a sparse file of that size) or nothing (the default's file).
  const packFolder = (name, how) => {
    const folder = path.join(workDir, "packs", name);
    fs.mkdirSync(folder, { recursive: true });
    for (const [file, made] of [["BROVANEL.DAT", how.dat], ["BROVANEL.S3M", how.s3m]]) {
      const to = path.join(folder, file);
      fs.rmSync(to, { force: true });
      if (made && made.size !== undefined) {
        fs.closeSync(fs.openSync(to, "w"));
        fs.truncateSync(to, made.size);
      } else {
        const bytes = fs.readFileSync(path.join(webDir, "pack", file));
        fs.writeFileSync(to, made && made.cut ? bytes.subarray(0, made.cut) : bytes);
      }
    }
    return folder;
  };
  // Drops files of the page's own pack (fetched; `cut` short) as a viewer's drop would.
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
  const noticeText = "document.getElementById('notice').hidden ? '' : document.getElementById('notice').textContent";

  await check("dropped packs", async () => {
    const cutFault = desktopFault(packFolder("cut", { dat: { cut: 100000 } }), "BROVANEL.DAT");
    await open(base + "index.html");
    await drop([{ from: "BROVANEL.DAT", name: "brovanel.dat", cut: 100000 }, { from: "BROVANEL.S3M", name: "brovanel.s3m" }]);
    const damaged = await waitFor("document.getElementById('status').textContent", (t) => /brovanel\.dat/.test(t), 60000,
                                  "the start screen on a damaged pack");
    console.log("a damaged pack: " + damaged);
    if (/\/dropped\/|\/data\//.test(damaged)) fail("the message names the page's own folder: " + damaged);
    if (!damaged.includes("brovanel.dat: " + cutFault)) fail(`the message does not say the desktop's "${cutFault}": ${damaged}`);
    if (!/use the default pack/.test(damaged)) fail("the message does not say what to do: " + damaged);
    if ((await text("pack")) !== "default pack") fail("a damaged pack was taken");
    await drop([{ from: "BROVANEL.S3M", name: "brovanel.s3m" }]);
    const single = await waitFor("document.getElementById('status').textContent", (t) => /both files/.test(t), 60000,
                                 "the start screen on a single file");
    console.log("a single file: " + single);

    // During the show: a damaged pair and a single file are refused in a notice naming the
    // file and the fault; the show plays on under it and ends as ever.
    const started = await start(() => pressKey("Enter", "Enter", 13));
    await drop([{ from: "BROVANEL.DAT", name: "brovanel.dat", cut: 100000 }, { from: "BROVANEL.S3M", name: "brovanel.s3m" }]);
    const during = await waitFor(noticeText, (t) => /brovanel\.dat/.test(t), 60000, "a notice on a damaged pack during the show");
    console.log("a damaged pack during the show: " + during);
    await shot("drop-notice.png");
    if (!during.includes("brovanel.dat: " + cutFault)) fail(`the notice does not say the desktop's "${cutFault}": ${during}`);
    if (await visible("message")) fail("a damaged pack during the show put up the program's message: " + (await text("message")));
    const at = await evaluate(showTime);
    await waitFor(showTime, (ms) => ms > at + 1000, 30000, "the show playing on after the notice");
    await drop([{ from: "BROVANEL.S3M", name: "brovanel.s3m" }]);
    const singleDuring = await waitFor(noticeText, (t) => /both files/.test(t), 60000, "a notice on a single file during the show");
    console.log("a single file during the show: " + singleDuring);
    await endWithEscape(started);
    if (consoleLines.slice(started).some((l) => l.startsWith("exception"))) fail("the drops during the show threw: " +
      consoleLines.slice(started).filter((l) => l.startsWith("exception")).join("; "));

    // A good pair dropped during the show: the start screen with it.
    const again = await start(() => press("again"));
    await waitFor("location.hash", (h) => /^#scene=/.test(h), 30000, "the address following the scene");
    const reloaded = consoleLines.length;
    await drop([{ from: "BROVANEL.DAT", name: "brovanel.dat" }, { from: "BROVANEL.S3M", name: "brovanel.s3m" }]);
    await waitForConsole(/^brovanel-page: dropped pack kept; back to the start screen/, 60000, "the good pack kept", again);
    await waitForConsole(/^brovanel-page: ready/, 180000, "the start screen with the dropped pack", reloaded);
    const label = await text("pack"), address = await evaluate("location.hash");
    const dropped = `dropped pack brovanel.dat + brovanel.s3m (${sizes["pack/BROVANEL.DAT"]} + ${sizes["pack/BROVANEL.S3M"]} bytes)`;
    console.log(`a good pack during the show: the start screen says "${label}", the address's hash "${address}"`);
    if (label !== dropped) fail(`after a good pack dropped during the show the page says "${label}", not "${dropped}"`);
    if (address !== "") fail("the start screen with the dropped pack keeps the show's address " + address);
    if (!(await visible("prompt")) || (await evaluate("page.started"))) fail("no start screen after a good pack during the show");
    const withPack = await start(() => pressKey("Enter", "Enter", 13));
    await endWithEscape(withPack);
    await press("default-pack");
    await waitFor("document.getElementById('pack').textContent", (t) => t === "default pack", 30000, "the default pack again");
  });

  // A file larger than the desktop reads is refused before a byte of it is read, in the
  // desktop's words (sparse files of the limit and one byte more); one at the limit is read.
  await check("oversized drops", async () => {
    const archiveLimit = 4294967296 + 1376237, moduleLimit = 64 * 1048576;
    const cases = [
      { name: "archive", folder: packFolder("big-dat", { dat: { size: archiveLimit + 1 } }), file: "BROVANEL.DAT", read: [] },
      { name: "module", folder: packFolder("big-s3m", { s3m: { size: moduleLimit + 1 } }), file: "BROVANEL.S3M", read: [] },
      { name: "module at the limit", folder: packFolder("edge-s3m", { s3m: { size: moduleLimit } }), file: "BROVANEL.S3M",
        read: ["BROVANEL.DAT", "BROVANEL.S3M"] },
    ];
    await open(base + "index.html");
    await evaluate(`(function() {
      var input = document.createElement("input");
      input.type = "file"; input.multiple = true; input.id = "test-files"; input.hidden = true;
      document.body.appendChild(input);
      window.filesRead = [];
      ["arrayBuffer", "text", "stream", "slice"].forEach(function(how) {
        var own = Blob.prototype[how];
        Blob.prototype[how] = function() { filesRead.push((this.name || "a blob") + " " + how); return own.apply(this, arguments); };
      });
      var readAs = FileReader.prototype.readAsArrayBuffer;
      FileReader.prototype.readAsArrayBuffer = function(blob) { filesRead.push(blob.name + " FileReader"); return readAs.apply(this, arguments); };
      return true;
    })()`);
    const { root } = await send("DOM.getDocument", { depth: -1 });
    const { nodeId } = await send("DOM.querySelector", { nodeId: root.nodeId, selector: "#test-files" });
    for (const c of cases) {
      const fault = desktopFault(c.folder, c.file);
      await send("DOM.setFileInputFiles", { nodeId, files: ["BROVANEL.DAT", "BROVANEL.S3M"].map((f) => path.join(c.folder, f)) });
      await evaluate(`window.filesRead = []; document.getElementById("status").textContent = ""; (function() {
        var transfer = new DataTransfer(), files = document.getElementById("test-files").files;
        for (var i = 0; i < files.length; ++i) transfer.items.add(files[i]);
        document.dispatchEvent(new DragEvent("drop", {dataTransfer: transfer, bubbles: true, cancelable: true}));
        return true;
      })()`);
      const said = await waitFor("document.getElementById('status').textContent", (t) => t.includes(c.file + ": "), 120000,
                                 "the start screen on the " + c.name);
      const read = (await evaluate("filesRead")).map((r) => r.split(" ")[0]).filter((f, i, all) => all.indexOf(f) === i).sort();
      console.log(`a dropped ${c.name}: "${said}"; read: ${read.join(", ") || "nothing"}; the desktop: "${fault}"`);
      if (!said.includes(c.file + ": " + fault)) fail(`the ${c.name}: the page does not say the desktop's "${fault}": ${said}`);
      if (read.join(" ") !== c.read.join(" ")) fail(`the ${c.name}: the page read ${read.join(", ") || "nothing"}, not ${c.read.join(", ") || "nothing"}`);
      if ((await text("pack")) !== "default pack") fail(`the ${c.name} was taken`);
    }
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
    if ((await text("touch-pause")) !== "Pause") fail(`while playing the bar's first button says "${await text("touch-pause")}"`);
    await press("touch-pause", true);
    await waitFor(audioState, (s) => s === "suspended", 30000, "the audio context after the bar's Pause");
    await waitFor("document.getElementById('touch-pause').textContent", (t) => t === "Play", 30000,
                  "the bar's button to say Play while paused");
    // Paused, the timeline is up above the control bar; a finger drags it from 5% to 9%, and
    // the show lands, still paused, on the desktop's frame where it was let go.
    await waitFor("document.getElementById('timeline').classList.contains('up')", (v) => v, 30000,
                  "the timeline on the paused phone");
    await tapForTouchBar();
    const bar = await evaluate(`(function() {
      var r = document.getElementById("timeline-slider").getBoundingClientRect(), y = r.top + r.height / 2;
      var under = document.elementFromPoint(r.left + r.width / 2, y);
      return {left: r.left + 7, width: r.width - 14, y: y,
              onTop: document.getElementById("timeline-slider").contains(under)};
    })()`);
    if (!bar.onTop) fail("on the phone the control bar covers the timeline");
    await evaluate(`window.seeksAsked = []; (function(seek) {
      window.seekTo = function(ms, final) { seeksAsked.push([ms, final, timeline.landings]); return seek(ms, final); };
    })(window.seekTo); true`);
    const finger = (fraction) => [{ x: bar.left + fraction * bar.width, y: bar.y }];
    await send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: finger(0.05) });
    for (const fraction of [0.06, 0.07, 0.08, 0.09]) {
      await send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: finger(fraction) });
      await sleep(50);
    }
    await send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    const seeks = await waitFor("seeksAsked", (s) => s.some((seek) => seek[1]), 30000, "the seek where the finger let go");
    const release = seeks[seeks.length - 1];
    await waitFor(`timeline.landings > ${release[2]} && timeline.target < 0 && !page.addressDue`, (v) => v, 60000,
                  "the landing after the finger let go");
    const shown = await evaluate(`(function() {
      var c = Module.brovanelFrame.canvas, d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
      var s = ""; for (var i = 0; i < d.length; i += 0x8000) s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
      return {ms: Module.brovanelShownMs, width: c.width, height: c.height, pixels: btoa(s)};
    })()`);
    console.log(`phone: the finger asked for ${seeks.map((s) => s[0] + (s[1] ? " (let go)" : "")).join(", ")} ms`);
    if (!release[1] || seeks.filter((s) => !s[1]).length < 2) fail("on the phone the drag did not seek as it moved and where let go");
    const expected = long().onScreenAt(release[0]);
    if (!expected || shown.ms !== expected.ms) fail(`on the phone the drag landed at ${shown.ms} ms, not ${expected && expected.ms}`);
    sameAsDesktop("a finger on the timeline", { ...shown, pixels: Buffer.from(shown.pixels, "base64") }, long());
    await shot("phone-timeline.png");
    await tapForTouchBar();
    await press("touch-pause", true);
    await waitFor(audioState, (s) => s === "running", 30000, "the audio context after the bar's Pause again");
    await waitFor("document.getElementById('touch-pause').textContent", (t) => t === "Pause", 30000,
                  "the bar's button to say Pause again while playing");
    await press("touch-mute", true);
    await waitFor("document.getElementById('touch-mute').textContent", (t) => t === "Unmute", 30000,
                  "the bar's Mute to say Unmute while muted");
    await press("touch-mute", true);
    await waitFor("document.getElementById('touch-mute').textContent", (t) => t === "Mute", 30000,
                  "the bar's button to say Mute again");
    await tapForTouchBar();
    await press("touch-stop", true);
    const end = await waitForConsole(/^brovanel-page: the show ended/, 60000, "the end after the bar's Stop", started);
    if (!/status 0$/.test(end)) fail("after the bar's Stop: " + end);
    console.log("phone: a tap started the show; the bar came up on a tap, paused, played on and stopped it");
    await send("Emulation.clearDeviceMetricsOverride");
    await send("Emulation.setTouchEmulationEnabled", { enabled: false });
  });

  // --- the start screen's keys ----------------------------------------------------------
  // Only Enter or Space start the show there (or Play); every other key is the
  // browser's: the page neither starts the show nor takes the key from it. A
  // listener after the page's own reads whether the page took each key, then
  // takes F5 and the Ctrl keys itself, so that they do nothing to the test's
  // browser (Tab it leaves to the browser, which moves the focus).
  await check("start screen keys", async () => {
    await open(base + "index.html?seconds=2");
    await evaluate(`window.keysSeen = []; document.addEventListener("keydown", function(event) {
      keysSeen.push({code: event.code, taken: event.defaultPrevented, focus: document.activeElement.id ||
                     document.activeElement.tagName});
      if (event.code === "F5" || event.ctrlKey)
        event.preventDefault();
    }); true`);
    const browserKeys = [
      { key: "Tab", code: "Tab", vk: 9 }, { key: "Tab", code: "Tab", vk: 9 }, { key: "F5", code: "F5", vk: 116 },
      { key: "r", code: "KeyR", vk: 82, modifiers: 2 }, { key: "l", code: "KeyL", vk: 76, modifiers: 2 },
      { key: "x", code: "KeyX", vk: 88 }, { key: "Escape", code: "Escape", vk: 27 },
      { key: "ArrowDown", code: "ArrowDown", vk: 40 }, { key: "f", code: "KeyF", vk: 70, modifiers: 2 },
    ];
    const from = consoleLines.length;
    for (const k of browserKeys)
      for (const type of ["keyDown", "keyUp"])
        await send("Input.dispatchKeyEvent", { type, key: k.key, code: k.code, windowsVirtualKeyCode: k.vk,
                                               modifiers: k.modifiers || 0 });
    await sleep(500);
    const seen = await evaluate("keysSeen");
    console.log("start screen keys: " + seen.map((k) => `${k.code}${k.taken ? " (taken)" : ""} at ${k.focus}`).join(", "));
    if (seen.length !== browserKeys.length) fail(`the start screen saw ${seen.length} of ${browserKeys.length} keys`);
    for (const k of seen)
      if (k.taken) fail(`the start screen took ${k.code} from the browser`);
    if (consoleLines.slice(from).some((l) => /^brovanel-page: starting:/.test(l))) fail("a key other than Enter or Space started the show");
    if (!(await visible("start"))) fail("the start screen went away on a browser key");
    // Tab moved the focus off the page's body, to the page's buttons and links.
    if (seen.length >= 2 && (seen[1].focus === "BODY" || seen[1].focus === seen[0].focus))
      fail(`Tab does not move the focus (${seen[0].focus}, then ${seen[1].focus})`);
    // Space, with nothing focused that it would press, starts the show.
    await evaluate("document.activeElement.blur(); true");
    const started = await start(() => pressKey(" ", "Space", 32));
    const end = await waitForConsole(/^brovanel-page: the show ended/, 60000, "the end of the 2 s show", started);
    if (!/status 0$/.test(end)) fail("after Space: " + end);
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
