// What Chromium itself costs for putting a new 640x480 frame on show at
// every animation frame, in the page's way and in others (index.html),
// in the headless Chromium and window size of bench/page_cpu.py:
//   node --experimental-websocket bench/page_floor/run.mjs [SECONDS]
// Prints for each way the share of a core the renderer and the GPU process
// used over SECONDS (default 20) after a 3 s start, and the frames shown.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { openChromium, sleep } from "../../tests/web/chromium.mjs";

const seconds = Number(process.argv[2] || 20);
const here = path.dirname(fileURLToPath(import.meta.url));
const chromium = execFileSync("sh", ["-c", "command -v chromium"]).toString().trim();
const tick = Number(execFileSync("getconf", ["CLK_TCK"]).toString());

// {pid: [kind, ticks]} of every Chromium process now running.
function chromiumTimes() {
  const found = {};
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry))
      continue;
    try {
      const args = fs.readFileSync(`/proc/${entry}/cmdline`).toString().replace(/\0/g, " ").split(" ");
      if (!args[0] || !path.basename(args[0]).includes("chromium"))
        continue;
      const kind = (args.find((arg) => arg.startsWith("--type=")) || "--type=browser").slice(7);
      const stat = fs.readFileSync(`/proc/${entry}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      found[entry] = [kind, Number(fields[11]) + Number(fields[12])];
    } catch {
      // The process ended meanwhile.
    }
  }
  return found;
}

const page = fs.readFileSync(path.join(here, "index.html"));
const server = http.createServer((request, response) => {
  response.writeHead(200, { "Content-Type": "text/html" });
  response.end(page);
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const address = `http://127.0.0.1:${server.address().port}/index.html`;

console.log(`load average ${fs.readFileSync("/proc/loadavg", "utf8").split(" ")[0]} at the start`);
for (const way of ["none", "page", "renderer", "plain"]) {
  const browser = await openChromium(chromium);
  try {
    await browser.send("Page.navigate", { url: `${address}?way=${way}` });
    await sleep(3000);
    const before = chromiumTimes();
    const shownBefore = await browser.evaluate("framesShown()");
    const start = Date.now();
    await sleep(seconds * 1000);
    const after = chromiumTimes();
    const elapsed = (Date.now() - start) / 1000;
    const shown = (await browser.evaluate("framesShown()")) - shownBefore;
    const share = { renderer: 0, "gpu-process": 0 };
    for (const [pid, [kind, ticks]] of Object.entries(after))
      if (kind in share)
        share[kind] += (ticks - (before[pid] ? before[pid][1] : 0)) / tick / elapsed * 100;
    const fit = await browser.evaluate("fitDescription()");
    console.log(`${way.padEnd(9)} ${(share.renderer + share["gpu-process"]).toFixed(1).padStart(5)}% ` +
                `(renderer ${share.renderer.toFixed(1)}%, GPU process ${share["gpu-process"].toFixed(1)}%), ` +
                `${(shown / elapsed).toFixed(1)} frames/s, ${fit}`);
  } finally {
    await browser.close();
  }
}
server.close();
