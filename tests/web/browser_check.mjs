// Drives Debian's chromium (headless, through its DevTools protocol) on the
// show's page and checks it against the desktop program's headless run:
//   node --experimental-websocket browser_check.mjs CHROMIUM URL REFERENCE_DIR SECONDS SNAPSHOT_MS OUTPUT BLOCK_MS BROVANEL PACK_DIR
// BROVANEL and PACK_DIR are the desktop program and its pack: it plays
// SECONDS of the show headless into REFERENCE_DIR (its scene log and frame
// digest, desktop_frames.mjs) and writes PNGs of its frames as they are
// wanted. OUTPUT is
// "worklet" (the music through the audio worklet) or "script" (through the
// script processor the page falls back to where it may load no worklet:
// the page is then given none). BLOCK_MS, unless 0, has the page hold its
// own thread up for that long every two seconds (?block=).
//
// The page is started by a key press through the browser's input and ends
// by itself after SECONDS of show time (?seconds=). Every check runs, and
// each failure is reported; none waits a fixed time for the page, and
// none allows a fixed slack:
// - the audio context runs while the show plays;
// - P suspends the audio context and the show's time stands still until P
//   again, after which both go on;
// - the first frame the page puts on its canvas at or after SNAPSHOT_MS of
//   show time is the desktop's frame of that same show time, to the pixel;
// - F12 then downloads a PNG of the picture on screen: the desktop's frame
//   of the show time the page gives for the frame it shot;
// - the show ends with status 0, with the desktop's scenes in the same
//   order;
// - each scene that ends on a cue ends as far into the music as on the
//   desktop, never earlier and later by no more than the page's own
//   measures allow: a refresh, and the time its cues waited to be heard
//   after the show's time had reached them, which in turn may not pass the
//   audio context's output latency and two refreshes;
// - through the worklet, no silence for want of music after the music's
//   first second, the page's thread held up or not;
// - (worklet run without BLOCK_MS) a pack dropped on the page after the
//   show is checked, kept across the reload, plays, and Escape ends it with
//   status 0.
// Exits 1 when a check failed.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

import { openChromium, sleep } from "./chromium.mjs";
import { desktopRun, differingPixels, readPng } from "./desktop_frames.mjs";

const [chromium, url, referenceDir, secondsText, snapshotText, outputText, blockText, desktopProgram, packDir] =
  process.argv.slice(2);
const output = outputText || "worklet";
const seconds = Number(secondsText);
const snapshotMs = Number(snapshotText);
const blockMs = Number(blockText || 0);
const failures = [];
function fail(text) {
  failures.push(text);
  console.log("FAIL: " + text);
}

// --- the desktop's run -------------------------------------------------------
const desktop = desktopRun(desktopProgram, packDir, ["--seconds", String(seconds)], referenceDir, "desktop");
const desktopFrames = desktop.frames;
const refreshMs = desktopFrames.length > 1
  ? (desktopFrames[desktopFrames.length - 1].ms - desktopFrames[0].ms) / (desktopFrames.length - 1) : 1000 / 60;
const desktopFrameAt = (ms) => desktop.frameAt(ms);

// --- the browser -------------------------------------------------------------
const browser = await openChromium(chromium);
const { send, evaluate, pressKey, waitFor, waitForConsole, consoleLines } = browser;

// Runs one check; an exception in it is its failure, and the next check
// still runs.
async function check(name, body) {
  try {
    await body();
  } catch (error) {
    fail(name + ": " + error.message);
  }
}
const showTime = "Module._web_show_time_ms()";
const audioState = "Module.brovanelAudio ? Module.brovanelAudio.state : 'none'";

let status = 0;
try {
  if (output === "script") {
    await send("Page.addScriptToEvaluateOnNewDocument", {
      source: "Object.defineProperty(BaseAudioContext.prototype, 'audioWorklet', {get: function() { return undefined; }});",
    });
  }
  await send("Page.navigate", { url: url + (blockMs > 0 ? "&block=" + blockMs : "") });
  await waitForConsole(/^brovanel-page: ready/, 180000, "the page to be ready");

  // The first frame put on the canvas at or after the snapshot's show
  // time, as the page put it there.
  await evaluate(`Module.onFramePut = function(ms) {
    if (window.brovanelGrab || ms < ${snapshotMs}) return;
    var c = Module.brovanelFrame.canvas, d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    var s = ""; for (var i = 0; i < d.length; i += 0x8000) s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
    window.brovanelGrab = {ms: ms, width: c.width, height: c.height, pixels: btoa(s)};
  }; true`);

  // A real key press through the browser's input, as a viewer's would be.
  await pressKey("Enter", "Enter", 13);
  console.log(await waitForConsole(/^brovanel-page: first frame/, 120000, "the first frame"));

  await check("audio", async () => {
    const state = await waitFor(audioState, (s) => s === "running", 20000, "the audio context");
    const node = await evaluate("!!Module.brovanelMusic");
    console.log("audio context: " + state + (node ? ", music connected" : ", no music"));
    if (!node) fail("the music is not connected to the audio context");
  });

  // --- P: the picture, the music and the show's clock stand still -----------
  await check("pause", async () => {
    await pressKey("p", "KeyP", 0x50);
    await waitFor(audioState, (s) => s === "suspended", 30000, "the audio context after P");
    const stopped = await evaluate(showTime);
    await sleep(1500);
    const still = await evaluate(showTime);
    await pressKey("p", "KeyP", 0x50);
    await waitFor(audioState, (s) => s === "running", 30000, "the audio context after P again");
    const going = await waitFor(showTime, (ms) => ms > still, 30000, "the show's time after P again");
    console.log(`paused: the audio context suspended, the show's time at ${stopped} ms and ${still} ms 1.5 s later; ` +
                `after P again running, the show's time at ${going} ms`);
    if (still !== stopped) fail(`the show's time moved from ${stopped} to ${still} ms while paused`);
  });

  // --- the canvas against the desktop's frame of the same show time ---------
  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), "brovanel-downloads-"));
  await send("Page.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
  // F12 as soon as the frame is in (the picture then comes afterwards): the
  // show must still be on.
  let grabbed = false;
  await check("canvas", async () => {
    await waitFor("!!window.brovanelGrab", (g) => g, snapshotMs + 120000, "a frame at or after " + snapshotMs + " ms");
    grabbed = true;
  });
  const screenshotFrom = consoleLines.length;
  if (grabbed) await check("F12", () => pressKey("F12", "F12", 123));
  await check("canvas", async () => {
    if (!grabbed) return;
    const grab = await evaluate("window.brovanelGrab");
    const frame = desktopFrameAt(grab.ms);
    if (!frame) {
      fail(`the page showed a frame at ${grab.ms} ms, where the desktop has none`);
      return;
    }
    const rgba = Buffer.from(grab.pixels, "base64");
    if (process.env.BROVANEL_WEB_CANVAS) fs.writeFileSync(process.env.BROVANEL_WEB_CANVAS, rgba);
    const differing = differingPixels(rgba, 4, grab.width, grab.height, frame);
    console.log(`canvas at show time ${grab.ms} ms against ${frame.name}: ${differing} of ${grab.width * grab.height} pixels differ`);
    if (differing !== 0) fail(`the canvas at ${grab.ms} ms is not the desktop's frame of that time`);
  });

  // --- F12: the picture on screen as a PNG download ---------------------------
  await check("F12", async () => {
    if (!grabbed) return;
    const line = await waitForConsole(/^brovanel-page: screenshot brovanel-0001\.png of the frame shown at show time \d+ ms/,
                                      60000, "the screenshot", screenshotFrom);
    const shownMs = Number(/at show time (\d+) ms/.exec(line)[1]);
    const shot = path.join(downloads, "brovanel-0001.png");
    const deadline = Date.now() + 30000;
    while (!fs.existsSync(shot) && Date.now() < deadline) await sleep(100);
    if (!fs.existsSync(shot)) {
      fail("F12 gave no brovanel-0001.png download; downloads: " + fs.readdirSync(downloads).join(", "));
      return;
    }
    // (The browser writes a download under another name and gives it its
    // own once it is whole.)
    const picture = readPng(shot);
    if (process.env.BROVANEL_WEB_DOWNLOAD) fs.copyFileSync(shot, process.env.BROVANEL_WEB_DOWNLOAD);
    const frame = desktopFrameAt(shownMs);
    const differing = frame ? differingPixels(picture.rgb, 3, picture.width, picture.height, frame) : -1;
    console.log(`F12 download ${picture.width}x${picture.height} of the frame shown at ${shownMs} ms: ` +
                (frame ? `${differing} pixels differ from ${frame.name}` : "the desktop has no frame then"));
    if (differing !== 0) fail(`the F12 download is not the desktop's frame of ${shownMs} ms`);
  });
  fs.rmSync(downloads, { recursive: true, force: true });

  const ended = await waitForConsole(/^brovanel-page: the show ended/, (seconds + 300) * 1000, "the end of the show");
  if (!/status 0$/.test(ended)) fail(ended);

  // --- the scene log against the desktop's ------------------------------------
  const sceneLine = /^brovanel: \[\s*(\d+)\.(\d{3}) s\] (start \S+|end \S+: .*)$/;
  function scenes(lines) {
    return lines.map((line) => sceneLine.exec(line)).filter(Boolean)
      .map((m) => ({ ms: Number(m[1]) * 1000 + Number(m[2]), what: m[3] }));
  }
  const desktopLog = desktop.log.split("\n");
  const deskScenes = scenes(desktopLog);
  const web = scenes(consoleLines);
  console.log("desktop scene log: " + deskScenes.map((s) => `${s.what} @${s.ms}`).join(", "));
  console.log("page scene log:    " + web.map((s) => `${s.what} @${s.ms}`).join(", "));
  if (deskScenes.filter((s) => s.what.startsWith("start ")).length < 2)
    fail("the desktop run shows fewer than two scenes; give more seconds");
  if (deskScenes.map((s) => s.what).join("|") !== web.map((s) => s.what).join("|"))
    fail("the page's scenes are not the desktop's");

  // --- cues -----------------------------------------------------------------
  // A scene that ends on a cue ends at the first frame after the show's time
  // has reached the cue's row: on the desktop's virtual clock that is the
  // row's time in the song after the music started. The page's show time
  // starts with its music as heard, and its cue goes out when the show's time
  // reaches the row and the row has been heard: at the same frame as on the
  // desktop, or (the row heard after the show's time had reached it) as many
  // ms later as the page says its cue waited, to the next refresh.
  const musicStart = desktopLog.map((line) => /^brovanel: \[\s*(\d+)\.(\d{3}) s\] the music starts$/.exec(line))
    .find(Boolean);
  const heardLine = consoleLines.map((line) => /^brovanel-page: the music is heard from show time (-?\d+) ms/.exec(line))
    .find(Boolean);
  const waitLine = consoleLines.map((line) =>
    /^brovanel-page: cues waited to be heard up to (\d+) ms after the show's time reached them; output latency (\d+) ms/.exec(line))
    .find(Boolean);
  if (!musicStart) fail("the desktop's log does not say when the music starts");
  if (!heardLine) fail("the page does not say when its music was first heard");
  if (!waitLine) fail("the page does not say how long its cues waited to be heard");
  const through = output === "script" ? /^brovanel-page: the music plays through a script processor/
                                       : /^brovanel-page: the music plays through an audio worklet/;
  if (!consoleLines.some((line) => through.test(line)))
    fail("the music does not play through the " + (output === "script" ? "script processor" : "audio worklet"));
  const cueEnds = (list) => list.filter((s) => / cue \d+$/.test(s.what));
  if (cueEnds(deskScenes).length === 0) fail("no scene ends on a cue in the desktop run; give more seconds");
  if (musicStart && heardLine && waitLine) {
    const deskFrom = Number(musicStart[1]) * 1000 + Number(musicStart[2]), pageFrom = Number(heardLine[1]);
    const waited = Number(waitLine[1]), latency = Number(waitLine[2]);
    // A cue waits to be heard only by what lies between the worklet and the
    // ear (the context's output latency) and how often the page asks what is
    // heard (at each of its frames).
    if (waited > latency + 2 * refreshMs)
      fail(`a cue waited ${waited} ms to be heard, more than the output latency (${latency} ms) and two refreshes`);
    const pageEnds = cueEnds(web);
    cueEnds(deskScenes).forEach((desk, i) => {
      const page = pageEnds[i];
      if (!page || page.what !== desk.what) return;
      const deskSong = desk.ms - deskFrom, pageSong = page.ms - pageFrom;
      const latest = deskSong + waited + refreshMs + 1;
      console.log(`${desk.what}: ${pageSong} ms into the music on the page, ${deskSong} ms on the desktop ` +
                  `(at most ${Math.round(latest)} ms allowed)`);
      if (pageSong < deskSong - 1 || pageSong > latest)
        fail(`${desk.what} ${pageSong} ms into the music on the page, ${deskSong} ms on the desktop`);
    });
  }

  // --- silence ------------------------------------------------------------------
  const short = consoleLines.map((line) =>
    /^brovanel-page: the music ran short of blocks for (\d+) ms in all, (\d+) ms of it after its first second/.exec(line))
    .find(Boolean);
  const silentMs = short ? Number(short[2]) : 0;
  console.log(`silence for want of music after the first second: ${silentMs} ms` +
              (short ? ` (${short[1]} ms in all)` : ""));
  if (output === "worklet" && silentMs > 0)
    fail(`the worklet played ${silentMs} ms of silence for want of music after its first second`);

  // --- a pack dropped after the show: checked, held, played, and kept ---------
  // (The default pack again, under lower-case names: the page says which
  // pack it holds, and the sizes show that it is the one dropped.) Enter
  // then plays the show again in the same page, with the dropped pack;
  // after a reload the page still holds it, until "Use the default pack".
  if (output === "worklet" && blockMs === 0) {
    await check("dropped pack", async () => {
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
      await waitForConsole(/^brovanel-page: dropped pack taken$/, 120000, "the dropped pack", from);
      const held = `dropped pack brovanel.dat + brovanel.s3m (${sizes[0]} + ${sizes[1]} bytes)`;
      const label = () => evaluate("document.getElementById('pack').textContent");
      const after = await label();
      console.log("after the drop the page holds: " + after);
      if (after !== held) fail("the page does not hold the dropped pack: " + after);
      const started = consoleLines.length;
      await pressKey("Enter", "Enter", 13);
      await waitForConsole(/^brovanel-page: first frame/, 120000, "the dropped pack's first frame", started);
      await pressKey("Escape", "Escape", 27);
      const end = await waitForConsole(/^brovanel-page: the show ended/, 120000, "Escape to end the dropped pack's show", started);
      if (!/status 0$/.test(end)) fail("after Escape: " + end);
      const reloaded = consoleLines.length;
      await send("Page.reload", {});
      await waitForConsole(/^brovanel-page: dropped pack taken from the browser's store/, 120000,
                           "the dropped pack after a reload", reloaded);
      await waitForConsole(/^brovanel-page: ready/, 180000, "the page to be ready again", reloaded);
      const kept = await label();
      console.log("after a reload the page holds: " + kept);
      if (kept !== held) fail("after a reload the page does not hold the dropped pack: " + kept);
      await evaluate("document.getElementById('default-pack').click()");
      const back = await waitFor("document.getElementById('pack').textContent", (text) => text === "default pack", 60000,
                                 "the pack after Use the default pack");
      console.log("after Use the default pack: " + back);
    });
  }
} catch (error) {
  fail(error.message);
} finally {
  console.log("page console:\n  " + consoleLines.join("\n  "));
  await browser.close();
}
if (failures.length > 0) status = 1;
console.log(status === 0 ? "web: the page plays the desktop's show" : `web: FAILED (${failures.length} checks)`);
process.exit(status);
