// A coverage-guided fuzzer of the page's address check (pageAddress.read of
// src/platform/web/page/page-address.js), run in node, with libFuzzer's
// command line and output as far as fuzz/run-all.sh uses them:
//
//   node fuzz_page_address.mjs CORPUS_DIR [-max_total_time=S] [-runs=N] [-timeout=S]
//        [-rss_limit_mb=M] [-artifact_prefix=P] [-print_final_stats=1] [-seed=N]
//   node fuzz_page_address.mjs FILE...             replays inputs
//   node fuzz_page_address.mjs --write-seeds DIR   writes the seed corpus
//
// An input is an address: its first byte chooses how the rest becomes text
// (Latin-1, UTF-8, or UTF-16 code units, lone surrogates among them); the
// text up to its first # is the query, the rest the hash. The check runs in
// a realm of its own (node's vm, with a time limit), as on a page, against
// a model of the program's option check (a value is taken or refused in the
// program's words; some values make it throw). A finding is any exception,
// a run over the time limit, a polluted prototype, a value handed to the
// program that the page should have kept from it (over 1000 characters, a
// control character), or a result that differs from a reading of our own:
// the options the address gives (only own properties, no prototype) and
// one sentence per part left out, each quoting that part briefly (and one
// for the query's parts after its first 100, which are not read). The
// coverage is V8's block coverage of page-address.js (node's inspector),
// each block's count in libFuzzer's buckets; an input that reaches a new
// one joins the corpus.
import crypto from "node:crypto";
import fs from "node:fs";
import inspector from "node:inspector";
import path from "node:path";
import { fileURLToPath } from "node:url";
import vm from "node:vm";

const here = path.dirname(fileURLToPath(import.meta.url));
const checkPath = path.resolve(here, "../src/platform/web/page/page-address.js");

// --- the command line ------------------------------------------------------------------
const flags = {};
const paths = [];
let seedsTo = null;
for (let i = 2; i < process.argv.length; ++i) {
  const arg = process.argv[i];
  const flag = /^-([a-z_]+)=(.*)$/.exec(arg);
  if (arg === "--write-seeds") seedsTo = process.argv[++i];
  else if (flag) flags[flag[1]] = flag[2];
  else paths.push(arg);
}
const maxTotalTime = Number(flags.max_total_time || 0);
const maxRuns = Number(flags.runs || 0);
const timeoutMs = 1000 * Number(flags.timeout || 10);
const rssLimit = Number(flags.rss_limit_mb || 2048);
const artifactPrefix = flags.artifact_prefix || "./";
const maxLen = Number(flags.max_len || 4096);
let randomState = Number(flags.seed || (Date.now() % 2147483647)) >>> 0 || 1;
console.log(`INFO: fuzz_page_address: ${checkPath}, seed ${randomState}`);

// --- the seeds ---------------------------------------------------------------------------
const seeds = [
  "?size=800x600&seconds=8&colour=red&t=2:75", "?seconds=60#scene=tunnel", "#t=0:32.034", "?t=1:02.5&seconds=20",
  "?seconds=20&t=tunnel+2.5", "?start=rotating-texture&seconds=24", "#scene=%", "#t=%E0%A4%A",
  "?constructor=x&__proto__=x&toString=x", "?block=500&frame-times=1", "?t=%ED%A0%80&%=1", "?start=tunnel%00+1",
  "?hasOwnProperty&valueOf=&=&&", "#", "#x", "?seconds=1+2&size=320x200#t=-1",
];
function writeSeeds(folder) {
  fs.mkdirSync(folder, { recursive: true });
  seeds.forEach((text, n) => fs.writeFileSync(path.join(folder, "seed" + n), Buffer.concat([Buffer.from([0]), Buffer.from(text)])));
  // UTF-16 code units, a lone surrogate among them.
  fs.writeFileSync(path.join(folder, "seed-utf16"), Buffer.concat([Buffer.from([3]), Buffer.from("?t=\ud800&start=\u00e9#scene=\udc00", "utf16le")]));
}
if (seedsTo) {
  writeSeeds(seedsTo);
  process.exit(0);
}

// --- the check in a realm of its own ---------------------------------------------------------
const realm = vm.createContext({ module: { exports: {} } });
new vm.Script(fs.readFileSync(checkPath, "utf8"), { filename: checkPath }).runInContext(realm);
// Reads every address of `addresses` (search, hash pairs), each result with
// the program's calls it made, or the exception it threw.
const runBatch = new vm.Script(`results = addresses.map(function(address) {
  calls.length = 0;
  try {
    return {read: pageAddress.read(address[0], address[1], checkOption), calls: calls.slice()};
  } catch (error) {
    return {thrown: String(error && error.stack || error), calls: calls.slice()};
  }
})`, { filename: "fuzz-run" });
const prototypes = new vm.Script(`[Object.prototype, Array.prototype, String.prototype, Map.prototype, RegExp.prototype,
  Function.prototype].map((p) => Object.getOwnPropertyNames(p).concat(Object.getOwnPropertySymbols(p).map(String)).sort().join(",")).join("|")`);
const prototypesBefore = prototypes.runInContext(realm);

// A model of the program's check of `--NAME VALUE` (web_check_option): takes
// plain forms, refuses others in the program's words (naming --NAME),
// throws for values holding a \u00fe (a failing program) and answers no
// text for those holding a \u00fd. Calls are kept.
const programCalls = [];
realm.calls = programCalls;
function modelTakes(name, value) {
  if (name === "size") return value === "640x480" || value === "320x200";
  if (name === "seconds") return /^[0-9]{1,6}(\.[0-9]{1,3})?$/.test(value);
  return /^([a-z-]{1,20}|[1-8]|[0-9]{1,2}:[0-5][0-9](\.[0-9]{1,3})?|[0-9]{1,5}(\.[0-9]{1,3})?s)(\+[0-9]{1,4}(\.[0-9]{1,3})?)?$/i
    .test(value);
}
function modelCheck(name, value) {
  programCalls.push([name, value]);
  if (value.includes("\u00fe")) throw new Error("the program failed");
  if (value.includes("\u00fd")) return undefined;
  return modelTakes(name, value) ? "" : `--${name} "${value}": not taken; --${name} takes something else`;
}
realm.checkOption = modelCheck;

// --- a reading of our own ------------------------------------------------------------------
const handedOn = new Set(["seconds", "size", "start", "t"]);
const tests = { "frame-times": /^1$/, "block": /^[1-9][0-9]{0,4}$/ };
function decode(text) {
  try {
    return decodeURIComponent(text);
  } catch {
    return null;
  }
}
const control = /[\u0000-\u001f\u007f]/;
const fit = (value) => value.length <= 1000 && !control.test(value);
// {options, problems (a count)} as the address should read.
function expected(search, hash) {
  const options = new Map();
  let problems = 0;
  const take = (name, value) => {
    if (!fit(value)) return false;
    if (name === "frame-times" || name === "block") return tests[name].test(value);
    const program = name === "t" || name === "start" ? "start" : name;
    return !/[\u00fd\u00fe]/.test(value) && modelTakes(program, value);
  };
  const parts = search.replace(/^\?/, "").split("&").filter((part) => part !== "");
  for (const part of parts.slice(0, 100)) {
    const equals = part.indexOf("=");
    const name = decode((equals < 0 ? part : part.slice(0, equals)).replace(/\+/g, " "));
    const rawValue = equals < 0 ? "" : part.slice(equals + 1);
    const value = name === null ? null : decode(name === "t" || name === "start" ? rawValue : rawValue.replace(/\+/g, " "));
    if (value !== null && (handedOn.has(name) || Object.hasOwn(tests, name)) && take(name, value))
      options.set(name === "t" ? "start" : name, value);
    else
      ++problems;
  }
  if (parts.length > 100) ++problems;
  const start = /^#(scene|t)=([^]*)$/.exec(hash);
  if (start) {
    const value = decode(start[2]);
    if (value !== null && take("start", value)) options.set("start", value);
    else ++problems;
  } else if (hash && hash !== "#") {
    ++problems;
  }
  return { options, problems };
}

// --- one input ----------------------------------------------------------------------------
function addressOf(bytes) {
  const mode = bytes.length ? bytes[0] & 3 : 0, rest = bytes.subarray(1);
  const text = mode === 3 ? rest.subarray(0, rest.length & ~1).toString("utf16le") :
               mode === 2 ? rest.toString("utf8") : rest.toString("latin1");
  const sharp = text.indexOf("#");
  return sharp < 0 ? { search: text, hash: "" } : { search: text.slice(0, sharp), hash: text.slice(sharp) };
}

// Runs the check on each input of `batch` in the realm, within the time
// limit; what is wrong with each ("" when nothing is).
function faults(batch) {
  const addresses = batch.map(addressOf);
  realm.addresses = addresses.map((a) => [a.search, a.hash]);
  realm.results = undefined;
  const began = performance.now();
  try {
    runBatch.runInContext(realm, { timeout: timeoutMs });
  } catch (error) {
    return batch.map(() => "the check did not end within " + timeoutMs + " ms (" + error.message + ")");
  }
  if (performance.now() - began > timeoutMs)
    return batch.map(() => "the check took " + Math.round(performance.now() - began) + " ms");
  const said = realm.results.map((result, i) => resultFault(result, addresses[i]));
  if (prototypes.runInContext(realm) !== prototypesBefore)
    return said.map((what) => what || "a prototype was changed by one of the inputs run with it");
  return said;
}

// What is wrong with `result` of the check of `address`; "" when nothing is.
function resultFault(result, { search, hash }) {
  if (result.thrown) return "the check threw: " + result.thrown;
  const { options, problems } = result.read || {};
  if (!options || typeof options !== "object" || Object.getPrototypeOf(options) !== null)
    return "the options have a prototype";
  if (!Array.isArray(problems)) return "the problems are no list";
  for (const [name, value] of result.calls) {
    if (name !== "start" && name !== "seconds" && name !== "size") return "the program was asked of --" + name;
    if (!fit(value)) return `the program was handed ${JSON.stringify(value.slice(0, 40))} (${value.length} characters)`;
  }
  const want = expected(search, hash);
  const keys = Object.keys(options);
  if (keys.length !== want.options.size || keys.some((k) => want.options.get(k) !== options[k]))
    return `the options are ${JSON.stringify(options)}, not ${JSON.stringify(Object.fromEntries(want.options))}`;
  if (Object.getOwnPropertySymbols(options).length) return "the options have symbols";
  if (problems.length !== want.problems) return `${problems.length} problems, not ${want.problems}: ${JSON.stringify(problems)}`;
  for (const problem of problems) {
    const at = typeof problem === "string" ? problem.search(/ (is|are) left out: /) : -1;
    if (at <= 0) return "a problem does not say what is left out: " + JSON.stringify(problem);
    if (at > 140 || control.test(problem)) return "a problem quotes its part unshortened or raw: " + JSON.stringify(problem.slice(0, 200));
  }
  return "";
}
const fault = (bytes) => faults([bytes])[0];

// --- coverage ------------------------------------------------------------------------------
const session = new inspector.Session();
session.connect();
function post(method, params) {
  let answer, failure;
  session.post(method, params, (error, result) => { failure = error; answer = result; });
  if (failure) throw failure;
  return answer;
}
post("Profiler.enable");
post("Profiler.startPreciseCoverage", { callCount: true, detailed: true });
const bucket = (count) => count === 0 ? 0 : count < 4 ? count : count < 8 ? 4 : count < 16 ? 5 : count < 32 ? 6 :
                                             count < 128 ? 7 : 8;
const knownRanges = new Map();  // function -> its ranges ever reported, "start:end" -> range
const seenFeatures = new Set();
// The features of the run since the last call: each block ever seen, with the
// bucket of its count (that of the innermost range reported around it).
function features(hitsOnly = false) {
  const found = [];
  const script = post("Profiler.takePreciseCoverage").result.find((s) => s.url === checkPath || s.url.endsWith("page-address.js"));
  if (!script) return found;
  for (const fn of script.functions) {
    // A function by where it is in the source (its first range is itself).
    const key = fn.ranges[0].startOffset + "-" + fn.ranges[0].endOffset;
    let known = knownRanges.get(key);
    if (!known) knownRanges.set(key, known = new Map());
    for (const range of fn.ranges) {
      const where = range.startOffset + ":" + range.endOffset;
      if (!known.has(where)) known.set(where, range);
    }
    for (const [where, block] of known) {
      let count = 0, width = Infinity;
      for (const range of fn.ranges) {
        if (range.startOffset <= block.startOffset && range.endOffset >= block.endOffset &&
            range.endOffset - range.startOffset < width) {
          width = range.endOffset - range.startOffset;
          count = range.count;
        }
      }
      found.push(key + ":" + where + ":" + (hitsOnly ? (count > 0 ? "hit" : "0") : bucket(count)));
    }
  }
  return found;
}
// Whether the runs since the last call reached something new, counted into
// `seen` (and into `seenFeatures`, which the status lines count, unless
// only whether each block ran at all is asked).
function novel(seen = seenFeatures, hitsOnly = false) {
  let fresh = false;
  for (const feature of features(hitsOnly)) {
    if (!seen.has(feature)) {
      seen.add(feature);
      fresh = true;
    }
    if (!hitsOnly) seenFeatures.add(feature);
  }
  return fresh;
}
// Taking the coverage costs far more than a run (V8 reports every script
// node has), so inputs run in batches with one reading after each; only a
// batch that ran a block no batch ran before runs again one input at a
// time, and those that reach something new alone (a block, or a block's
// count in a new bucket) join the corpus.
const batchSize = 32;
const seenByBatches = new Set();
const blocksCovered = () => [...seenFeatures].filter((f) => !f.endsWith(":0")).map((f) => f.replace(/:\d+$/, ""))
  .filter((f, i, all) => all.indexOf(f) === i).length;

// --- mutations -----------------------------------------------------------------------------
function random(n) {
  randomState ^= randomState << 13; randomState >>>= 0;
  randomState ^= randomState >>> 17;
  randomState ^= randomState << 5; randomState >>>= 0;
  return randomState % n;
}
const dictionary = ["?", "&", "=", "#", "%", "+", "%E0%A4%A", "%00", "%1F", "%7F", "%ZZ", "%2B", "%25", "%ED%A0%80",
  "%F0%9F%98%80", "%C0%80", "%FE", "start", "t", "seconds", "size", "block", "frame-times", "__proto__", "constructor",
  "toString", "hasOwnProperty", "valueOf", "prototype", "__defineGetter__", "scene", "#t=", "#scene=", "tunnel", "1:00",
  "640x480", "320x200", "2.5s", "tunnel+10", "\u00fe", "\u00fd", "t=", "start=", "?t=", "&t=", "9".repeat(999), "9".repeat(1001), "&x".repeat(50)];
function mutate(corpus) {
  let bytes = Buffer.from(corpus[random(corpus.length)]);
  for (let steps = 1 + random(4); steps > 0; --steps) {
    const at = bytes.length ? random(bytes.length + 1) : 0;
    switch (random(8)) {
    case 0: if (bytes.length) bytes[random(bytes.length)] ^= 1 << random(8); break;
    case 1: bytes = Buffer.concat([bytes.subarray(0, at), Buffer.from([random(256)]), bytes.subarray(at)]); break;
    case 2: case 3: {
      const word = Buffer.from(dictionary[random(dictionary.length)], (bytes[0] & 3) === 3 ? "utf16le" : "latin1");
      bytes = Buffer.concat([bytes.subarray(0, at), word, bytes.subarray(at)]);
      break;
    }
    case 4: if (bytes.length > 1) { const n = 1 + random(Math.min(16, bytes.length - 1)); bytes = Buffer.concat([bytes.subarray(0, Math.max(1, at - n)), bytes.subarray(at)]); } break;
    case 5: if (bytes.length > 1) { const from = random(bytes.length), n = 1 + random(bytes.length - from); bytes = Buffer.concat([bytes.subarray(0, at), bytes.subarray(from, from + n), bytes.subarray(at)]); } break;
    case 6: { const other = corpus[random(corpus.length)]; bytes = Buffer.concat([bytes.subarray(0, at), other.subarray(1 + random(Math.max(1, other.length - 1)))]); break; }
    case 7: if (bytes.length) bytes[0] = random(256); break;
    }
  }
  return bytes.length > maxLen ? bytes.subarray(0, maxLen) : bytes;
}

// --- the run ---------------------------------------------------------------------------------
function found(bytes, what) {
  const name = artifactPrefix + "crash-" + crypto.createHash("sha1").update(bytes).digest("hex");
  fs.writeFileSync(name, bytes);
  const { search, hash } = addressOf(bytes);
  console.log(`==ERROR: fuzz_page_address: ${what}`);
  console.log(`the address: ${JSON.stringify((search + hash).slice(0, 400))}`);
  console.log(`artifact_prefix='${artifactPrefix}'; Test unit written to ${name}`);
  process.exit(1);
}

const corpusDir = paths.length === 1 && fs.existsSync(paths[0]) && fs.statSync(paths[0]).isDirectory() ? paths[0] : null;
if (!corpusDir) {
  for (const file of paths) {
    const bytes = fs.readFileSync(file);
    const what = fault(bytes);
    console.log(`${file}: ${what || "no fault"}`);
    if (what) found(bytes, what);
  }
  process.exit(0);
}

const began = performance.now();
let runs = 0, added = 0;
const corpus = [];
for (const name of fs.readdirSync(corpusDir).sort()) {
  const bytes = fs.readFileSync(path.join(corpusDir, name));
  const what = fault(bytes);
  ++runs;
  if (what) found(bytes, what);
  if (novel() || corpus.length === 0) corpus.push(bytes);
}
if (corpus.length === 0) corpus.push(Buffer.from([0]));
const status = (kind) => {
  const seconds = (performance.now() - began) / 1000;
  const kb = Math.round(corpus.reduce((sum, b) => sum + b.length, 0) / 1024);
  console.log(`#${runs}\t${kind} cov: ${blocksCovered()} ft: ${seenFeatures.size} corp: ${corpus.length}/${kb}Kb ` +
              `exec/s: ${Math.round(runs / Math.max(seconds, 1e-3))} rss: ${Math.round(process.memoryUsage().rss / 1048576)}Mb`);
};
status("INITED");
let nextPulse = 2;
const seenAlone = new Set(seenFeatures);
features();
for (;;) {
  const seconds = (performance.now() - began) / 1000;
  if ((maxTotalTime && seconds >= maxTotalTime) || (maxRuns && runs >= maxRuns)) break;
  const batch = [];
  for (let i = 0; i < batchSize; ++i) batch.push(mutate(corpus));
  faults(batch).forEach((what, i) => {
    if (what) found(batch[i], what);
  });
  runs += batch.length;
  if (novel(seenByBatches, true)) {
    for (const bytes of batch) {
      fault(bytes);
      if (novel(seenAlone)) {
        corpus.push(bytes);
        ++added;
        fs.writeFileSync(path.join(corpusDir, crypto.createHash("sha1").update(bytes).digest("hex")), bytes);
        status("NEW   ");
      }
    }
  }
  if (runs >= nextPulse) {
    nextPulse *= 2;
    status("pulse ");
  }
  if ((runs & 4095) < batchSize && process.memoryUsage().rss / 1048576 > rssLimit)
    found(batch[0], `out of memory: ${Math.round(process.memoryUsage().rss / 1048576)} MB, more than ${rssLimit}`);
}
status("DONE  ");
{
  // The blocks of the check that no input ran, by their first line.
  const source = fs.readFileSync(checkPath, "utf8");
  const ran = new Set([...seenFeatures].filter((f) => !f.endsWith(":0")).map((f) => f.replace(/:\d+$/, "")));
  const all = [];
  for (const [key, known] of knownRanges) for (const where of known.keys()) all.push(key + ":" + where);
  const lines = [...new Set(all)].filter((b) => !ran.has(b))
    .map((b) => source.slice(0, Number(b.split(":")[1])).split("\n").length);
  console.log(`INFO: ${ran.size} of ${new Set(all).size} blocks of page-address.js ran; not run: ` +
              (lines.length ? "lines " + [...new Set(lines)].sort((a, b) => a - b).join(", ") : "none"));
}
if (flags.print_final_stats === "1") {
  const seconds = (performance.now() - began) / 1000;
  console.log(`stat::number_of_executed_units: ${runs}`);
  console.log(`stat::average_exec_per_sec:     ${Math.round(runs / Math.max(seconds, 1e-3))}`);
  console.log(`stat::new_units_added:          ${added}`);
  console.log(`stat::peak_rss_mb:              ${Math.round(process.memoryUsage().rss / 1048576)}`);
}
