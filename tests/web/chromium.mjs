// Debian's chromium, headless, driven through its DevTools protocol: used
// by the page test (browser_check.mjs) and the real-time benchmark
// (bench/realtime_page.mjs).
//   const browser = await openChromium(CHROMIUM_PATH);
//   await browser.send("Page.navigate", {url}); ...; await browser.close();
// The page's console lines are collected in browser.consoleLines.
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A promise that fails after `ms` naming `what` (a page stuck in a loop
// never answers).
export function withTimeout(promise, ms, what) {
  let timer;
  return Promise.race([promise, new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(what + ": no answer in " + ms + " ms (is the page stuck?)")), ms);
  })]).finally(() => clearTimeout(timer));
}

export async function openChromium(chromium, windowSize = "800,700") {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "brovanel-chromium-"));
  const child = spawn(chromium, [
    "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run", "--no-default-browser-check",
    "--autoplay-policy=no-user-gesture-required", "--remote-debugging-port=0", "--remote-debugging-address=127.0.0.1",
    "--user-data-dir=" + profile, "--window-size=" + windowSize, "about:blank",
  ], { stdio: ["ignore", "ignore", "pipe"], detached: true });

  // Chromium's helper processes share its process group: all of them go,
  // so that none is still writing into the profile as it is removed.
  async function close() {
    if (child.exitCode === null && child.signalCode === null) {
      const exited = new Promise((resolve) => child.once("exit", resolve));
      try { process.kill(-child.pid, "SIGKILL"); } catch { child.kill("SIGKILL"); }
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
        await sleep(100);
      }
    }
  }

  // A check stopped by a signal takes its browser with it (chromium runs
  // in a process group of its own and would outlive it).
  for (const signal of ["SIGINT", "SIGTERM", "SIGHUP"]) {
    process.once(signal, () => {
      try { process.kill(-child.pid, "SIGKILL"); } catch { /* gone already */ }
      fs.rmSync(profile, { recursive: true, force: true });
      process.exit(128 + os.constants.signals[signal]);
    });
  }

  let endpoint;
  try {
    endpoint = await new Promise((resolve, reject) => {
      let text = "";
      const timer = setTimeout(() => reject(new Error("chromium did not open its DevTools port:\n" + text)), 60000);
      child.stderr.on("data", (chunk) => {
        text += chunk;
        const match = /DevTools listening on (ws:\/\/\S+)/.exec(text);
        if (match) {
          clearTimeout(timer);
          resolve(match[1]);
        }
      });
      child.on("exit", (code) => reject(new Error("chromium exited with " + code + ":\n" + text)));
    });
  } catch (error) {
    await close();
    throw error;
  }

  const port = new URL(endpoint).port;
  const targets = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
  const pageTarget = targets.find((t) => t.type === "page");
  const socket = new WebSocket(pageTarget.webSocketDebuggerUrl);
  await new Promise((resolve, reject) => { socket.onopen = resolve; socket.onerror = reject; });

  let nextId = 1;
  const pending = new Map();
  const consoleLines = [];
  const consoleWaiters = [];
  const listeners = [];
  socket.onmessage = (message) => {
    const data = JSON.parse(message.data);
    if (data.id && pending.has(data.id)) {
      const { resolve, reject } = pending.get(data.id);
      pending.delete(data.id);
      if (data.error) reject(new Error(JSON.stringify(data.error)));
      else resolve(data.result);
      return;
    }
    for (const listener of listeners) listener(data);
    if (data.method === "Runtime.consoleAPICalled") {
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
      setTimeout(() => {
        if (consoleWaiters.includes(waiter)) {
          consoleWaiters.splice(consoleWaiters.indexOf(waiter), 1);
          reject(new Error("timed out waiting for " + what + "; console:\n" + consoleLines.join("\n")));
        }
      }, ms);
    });
  }
  async function evaluate(expression, ms = 30000) {
    const result = await withTimeout(send("Runtime.evaluate", { expression, returnByValue: true, awaitPromise: true }),
                                     ms, expression.slice(0, 60));
    if (result.exceptionDetails) throw new Error(expression + ": " + JSON.stringify(result.exceptionDetails));
    return result.result.value;
  }
  // A key press through the browser's input, as a viewer's would be.
  async function pressKey(key, code, windowsVirtualKeyCode) {
    for (const type of ["keyDown", "keyUp"])
      await withTimeout(send("Input.dispatchKeyEvent", { type, key, code, windowsVirtualKeyCode }), 30000, "key " + key);
  }
  // Polls `expression` until `test` holds for its value; the value, or
  // throws after `ms` naming `what`. An expression that throws (a page
  // still loading) is tried again.
  async function waitFor(expression, test, ms, what) {
    const deadline = Date.now() + ms;
    for (;;) {
      let value, failed = null;
      try {
        value = await evaluate(expression);
        if (test(value)) return value;
      } catch (error) {
        failed = error;
      }
      if (Date.now() > deadline) {
        throw new Error(`${what}: ` + (failed ? failed.message : `still ${JSON.stringify(value)}`) + ` after ${ms} ms`);
      }
      await sleep(20);
    }
  }

  await send("Runtime.enable");
  await send("Page.enable");
  return {
    send, evaluate, pressKey, waitFor, waitForConsole, consoleLines,
    onEvent: (listener) => listeners.push(listener),
    close: async () => { socket.close(); await close(); },
  };
}
