// Plays the show's page in Debian's headless chromium for the real-time
// benchmark (bench/realtime_web.sh) and writes what the desktop program
// writes in a window with --verbose and --frame-times:
//   node --experimental-websocket realtime_page.mjs CHROMIUM URL LOG TIMES
// URL is the page with ?seconds= (it ends the show by itself); LOG gets the
// program's verbose log lines, TIMES its frame times. Prints the page's own
// lines about its music (how much silence it played for want of blocks).
import fs from "node:fs";

import { openChromium } from "../tests/web/chromium.mjs";

const [chromium, url, logFile, timesFile] = process.argv.slice(2);
const browser = await openChromium(chromium);
let status = 0;
try {
  await browser.send("Page.navigate", { url: url + "&frame-times=1" });
  await browser.waitForConsole(/^brovanel-page: ready/, 180000, "the page to be ready");
  await browser.pressKey("Enter", "Enter", 13);
  // For bench/page_cpu.py, which counts the processor time in between.
  console.log("realtime page: the show starts");
  const ended = await browser.waitForConsole(/^brovanel-page: the show ended/, 900000, "the end of the show");
  console.log("realtime page: the show ended");
  if (!/status 0$/.test(ended))
    throw new Error(ended);
  const lines = browser.consoleLines;
  fs.writeFileSync(logFile, lines.filter((line) => line.startsWith("brovanel: ")).join("\n") + "\n");
  fs.writeFileSync(timesFile, await browser.evaluate("FS.readFile('/frame-times.txt', {encoding: 'utf8'})"));
  const music = lines.filter((line) => /^brovanel-page: (the music|cues waited|the page.s clock)/.test(line));
  if (!music.some((line) => /ran short of blocks/.test(line)))
    music.push("brovanel-page: the music never ran short of blocks");
  console.log(music.join("\n"));
} catch (error) {
  console.log("realtime page: " + error.message);
  console.log(browser.consoleLines.join("\n"));
  status = 1;
} finally {
  await browser.close();
}
process.exit(status);
