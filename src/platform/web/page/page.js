// The page around the show: loads the program and the pack with a progress
// bar, checks the address's options, waits for Play (a click or a tap on
// it, Enter or Space; browsers allow sound only after one), then runs the program with the
// pack in its data folder. At the end it offers the show again; a hidden
// tab pauses the show and its music until it is shown again.
//
// Address options (read by page-address.js, each value checked by the
// program's own parsing; whatever the address, a bad part is named on the
// start screen and left out): seconds=S ends the show after S
// seconds of show time, start=SCENE starts at a scene, t=TIME (or any
// other start --start takes: 2:57, 177.5s, tunnel+10) starts there,
// size=320x200 plays the small frames; #t=TIME and #scene=NAME start there
// too (before t= and start=). During the show the address's #scene=
// follows each new scene, and a pause or a seek makes it #t= the time of
// the frame on screen (to the ms, the other options kept), so a copied
// address leads to that very frame. For tests and benchmarks: frame-times=1
// has the program write each frame's times to /frame-times.txt in its file
// system (read back with FS.readFile after the end), block=MS holds the
// page's thread up with a busy loop for MS ms every two seconds of the show.
"use strict";

var page = {
  started: false,
  ended: false,
  runtimeReady: false,
  runs: 0,              // shows started since the page loaded
  pack: null,           // {dat, s3m: Uint8Array, names: [dat, s3m], dropped}
  startMs: 0,
  options: Object.create(null),  // the address's options that the page takes: name -> value
  problems: [],         // the ones it does not, in words
  autoPaused: false,    // the page paused the show because the tab was hidden
  readyWaiters: [],
};

function pageLog(text) {
  console.log("brovanel-page: " + text);
}

function setStatus(text) {
  document.getElementById("status").textContent = text;
}

function showMessage(caption, text) {
  var box = document.getElementById("message");
  box.textContent = caption + "\n\n" + text;
  box.hidden = false;
}

function whenRuntimeReady() {
  if (page.runtimeReady)
    return Promise.resolve();
  return new Promise(function(resolve) { page.readyWaiters.push(resolve); });
}

// --- the address's options --------------------------------------------------------
// Read by page-address.js; each value the program takes is checked by its
// own parser.

// The program's scene names, in the show's order.
function sceneNames() {
  var names = [];
  for (var i = 0, n = Module._web_scene_count(); i < n; ++i)
    names.push(UTF8ToString(Module._web_scene_name(i)));
  return names;
}

// The text the program's function `name` answers for `args` (strings and
// numbers), called directly: ccall would take the show's suspended main
// for a call of its own and hand back a promise while the show runs. Null
// when the strings do not fit the program's stack (each is put there).
function programText(name, args) {
  var bytes = args.reduce(function(sum, arg) {
    return sum + (typeof arg === "string" ? lengthBytesUTF8(arg) + 1 : 0);
  }, 0);
  if (bytes > 65536)
    return null;
  var stack = stackSave();
  try {
    var values = args.map(function(arg) {
      if (typeof arg !== "string")
        return arg;
      var size = lengthBytesUTF8(arg) + 1, at = stackAlloc(size);
      stringToUTF8(arg, at, size);
      return at;
    });
    return UTF8ToString(Module["_" + name].apply(null, values));
  } finally {
    stackRestore(stack);
  }
}

// "" when the program takes `--NAME VALUE`, else its words.
function checkOption(name, value) {
  var said = programText("web_check_option", [name, value]);
  return said === null ? "--" + name + " is not given so long a value" : said;
}

// At most this many of the address's problems are listed, then how many more.
var listedProblems = 6;

function checkAddressOptions() {
  var read = pageAddress.read(location.search, location.hash, checkOption);
  page.options = read.options;
  page.problems = read.problems;
  var list = document.getElementById("problems");
  list.textContent = "";
  page.problems.slice(0, listedProblems).forEach(function(text) {
    var item = document.createElement("li");
    item.textContent = text;
    list.appendChild(item);
    pageLog("address option " + text);
  });
  if (page.problems.length > listedProblems) {
    var more = document.createElement("li");
    more.textContent = "\u2026 and " + (page.problems.length - listedProblems) + " more such.";
    list.appendChild(more);
  }
  list.hidden = page.problems.length === 0;
}

function programArguments() {
  var args = ["--data", "/data", "--verbose", "--quiet", "--size", page.options.size || "640x480"];
  if (page.options.seconds)
    args.push("--seconds", page.options.seconds);
  if (page.options.start)
    args.push("--start", page.options.start);
  if (page.options["frame-times"])
    args.push("--frame-times", "/frame-times.txt");
  return args;
}

// --- scenes and links -------------------------------------------------------------
function sceneLabel(name) {
  return name.replace(/-/g, " ");
}

// The eight scenes, each a link that starts the show there.
function listScenes(listId) {
  var list = document.getElementById(listId);
  list.textContent = "";
  sceneNames().forEach(function(name) {
    var item = document.createElement("li");
    var link = document.createElement("a");
    link.href = "#scene=" + name;
    link.textContent = sceneLabel(name);
    link.addEventListener("click", function(event) {
      event.preventDefault();
      event.stopPropagation();
      history.replaceState(null, "", "#scene=" + name);
      checkAddressOptions();
      startShow();
    });
    item.appendChild(link);
    list.appendChild(item);
  });
}

// Whether the start asked for is a scene's first frame (a name or a number).
function startsAtScene(start) {
  return sceneNames().indexOf(start.toLowerCase()) >= 0 || /^[1-8]$/.test(start);
}

function showStartScene() {
  var from = document.getElementById("from"), start = page.options.start;
  from.textContent = !start ? "" : sceneNames().indexOf(start.toLowerCase()) >= 0 ?
                     "It starts at the " + sceneLabel(start.toLowerCase()) + "." : "It starts at " + start + ".";
}

// During the show the address follows each new scene from the first frame
// on (a late start's fast-forward passes scenes without showing them)...
function onScene(scene) {
  if (!page.started || page.ended || page.addressScene === null || scene === page.addressScene)
    return;
  page.addressScene = scene;
  if (location.hash !== "#scene=" + scene)
    history.replaceState(null, "", "#scene=" + scene);
}

// ...from the scene of the first frame, unless the show started at a time:
// the address then keeps that time until the scene changes.
function onFirstFrameShown() {
  page.addressScene = "";
  var scene = feedback.state ? feedback.state.scene : "";
  if (!page.options.start || startsAtScene(page.options.start))
    onScene(scene);
  else
    page.addressScene = scene;
}

// ...and the frame on screen when the show pauses or a seek lands: #t= its
// time, to the ms, rounded up so that it starts on that very frame (a start
// at a time starts on the frame on screen then). The query keeps its other
// options; a start there would only contradict the #t=.
function addressTime(samples) {
  var ms = Math.ceil(samples / 48), seconds = Math.floor(ms / 1000) % 60, rest = ms % 1000;
  return Math.floor(ms / 60000) + ":" + (seconds < 10 ? "0" : "") + seconds + "." + String(1000 + rest).slice(1);
}

function showTimeInAddress(samples) {
  if (!page.started || page.ended || samples === undefined)
    return;
  var kept = location.search.replace(/^\?/, "").split("&").filter(function(part) {
    return part && pageAddress.startOptions.indexOf(part.split("=")[0]) < 0;
  });
  history.replaceState(null, "", location.pathname + (kept.length ? "?" + kept.join("&") : "") + "#t=" +
                       addressTime(samples));
}

function onShowStopped() {
  showTimeInAddress(Module.brovanelShownSamples);
}

function onSeekLanded() {
  page.addressDue = true;
}

// Each frame put on the canvas, with its show time.
function onFrameShown(samples) {
  onTimelineFrame();
  if (page.addressScene === null)
    onFirstFrameShown();
  if (!page.addressDue)
    return;
  page.addressDue = false;
  showTimeInAddress(samples);
}

// --- starting, ending and starting again ------------------------------------------
function readyToStart() {
  if (!page.runtimeReady || !page.pack || page.started)
    return;
  setStatus("Ready.");
  document.getElementById("progress").hidden = true;
  document.getElementById("prompt").hidden = false;
  pageLog("ready");
}

// The music worker is made with the page, so that its engine has loaded
// and compiled by the time the show starts; it is handed the pack's module
// as soon as the page has it, and loads it and renders the song's first
// second before the show starts.
function startMusicWorker() {
  try {
    Module.brovanelMusicWorker = new Worker("music-worker.js");
    Module.brovanelMusicWorker.onerror = function(event) {
      pageLog("the music worker failed: " + (event.message || "it did not load"));
    };
  } catch (error) {
    pageLog("no music worker (" + error.message + ")");
  }
}

function prepareMusic() {
  if (Module.brovanelMusicWorker && page.pack) {
    Module.brovanelMusicWorker.postMessage({prepare: page.pack.s3m.slice().buffer, block: Module.brovanelMusicBlock,
                                            lead: Module.brovanelMusicLead});
  }
}

// The audio context, made or resumed inside the click, tap or key that
// starts the show, so that the browser lets it sound; and its worklet.
function startAudio() {
  var audio = Module.brovanelAudio;
  if (!audio) {
    var Context = window.AudioContext || window.webkitAudioContext;
    audio = Context ? new Context({sampleRate: 48000}) : null;
    Module.brovanelAudio = audio;
  }
  if (!audio)
    return Promise.resolve(false);
  audio.resume();
  if (page.worklet)
    return page.worklet;
  page.worklet = Promise.resolve(false);
  // A worklet loads only on a page from this machine or over https.
  if (audio.audioWorklet) {
    page.worklet = audio.audioWorklet.addModule("music-worklet.js").then(function() { return true; }, function(error) {
      pageLog("the audio worklet did not load (" + error.message + ")");
      return false;
    });
  }
  return page.worklet;
}

function startShow() {
  if (page.started && !page.ended)
    return;
  if (!page.runtimeReady || !page.pack)
    return;
  page.started = true;
  page.ended = false;
  page.autoPaused = false;
  page.addressScene = null;  // until the first frame
  page.addressDue = false;
  resetTimeline(true);
  ++page.runs;
  page.startMs = performance.now();
  Module.brovanelFlips = 0;
  Module.brovanelShownMs = Module.brovanelShownSamples = undefined;
  var worklet = startAudio();
  document.getElementById("start").hidden = true;
  document.getElementById("end").hidden = true;
  document.getElementById("message").hidden = true;
  worklet.then(function(loaded) {
    Module.brovanelWorklet = loaded;
    runProgram();
  });
}

function runProgram() {
  try { FS.mkdir("/data"); } catch (e) { /* already there */ }
  FS.writeFile("/data/BROVANEL.DAT", page.pack.dat);
  FS.writeFile("/data/BROVANEL.S3M", page.pack.s3m);
  Module.canvas.focus();
  var block = Number(page.options.block);
  if (block > 0 && page.runs === 1)
    holdThreadUp(block);
  var args = programArguments();
  if (page.runs > 1)
    Module._web_prepare_show_again();
  pageLog("starting: " + args.join(" "));
  var status = Module.callMain(args);
  // The program's waits suspend it (Asyncify): callMain returns at the
  // first one, and the show's end comes later with main's status.
  if (typeof Asyncify !== "undefined" && Asyncify.currData)
    Asyncify.whenDone().then(showEnded, function(error) { showEnded(1, error); });
  else
    showEnded(status);
}

function showEnded(status, error) {
  page.ended = true;
  keepScreenOn();
  pageLog("the show ended with status " + status + (error ? " (" + error + ")" : ""));
  clearFeedback();
  document.getElementById("touchbar").hidden = true;
  // Nothing plays until the show starts again.
  if (Module.brovanelAudio && Module.brovanelAudio.state === "running")
    Module.brovanelAudio.suspend();
  if (status === 0 && document.getElementById("message").hidden) {
    listScenes("end-scenes");
    document.getElementById("end").hidden = false;
  }
  history.replaceState(null, "", location.pathname + location.search);
  page.options.start = undefined;
  prepareMusic();
}

// The page's thread held up by a busy loop, `ms` at a time every two
// seconds until the show ends (tests: the music must not wait for it).
function holdThreadUp(ms) {
  var timer = setInterval(function() {
    if (page.ended) {
      clearInterval(timer);
      return;
    }
    var until = performance.now() + ms;
    while (performance.now() < until) {
      // busy
    }
  }, 2000);
  pageLog("the page's thread is held up for " + ms + " ms every 2 s");
}

// A hidden tab pauses the show and its music (the browser would hold its
// picture back anyway); shown again, it plays on.
function onVisibilityChange() {
  keepScreenOn();
  if (!page.started || page.ended)
    return;
  var paused = feedback.state && feedback.state.paused;
  if (document.hidden) {
    queueEvent(eventHidden, 0);
    if (!paused && !page.autoPaused) {
      page.autoPaused = true;
      queueEvent(eventKey, keyCodes.KeyP);
      if (Module.brovanelAudio)
        Module.brovanelAudio.suspend();
      pageLog("hidden: the show pauses");
    }
  } else {
    queueEvent(eventShown, 0);
    if (page.autoPaused) {
      page.autoPaused = false;
      queueEvent(eventKey, keyCodes.KeyP);
      pageLog("shown again: the show plays on");
    }
  }
}

// --- the screen kept on ----------------------------------------------------------------
// While the show plays the page holds a screen wake lock, so that a phone
// or a laptop does not dim or lock the screen in the middle of it; a pause
// or the end lets it go. The browser lets it go itself when the tab is
// hidden, so it is asked for again when the tab is shown.
var wakeLock = {held: null, asking: false};

function showPlaying() {
  return page.started && !page.ended && !document.hidden && !(feedback.state && feedback.state.paused);
}

function keepScreenOn() {
  if (showPlaying()) {
    if (wakeLock.held || wakeLock.asking || !navigator.wakeLock)
      return;
    wakeLock.asking = true;
    navigator.wakeLock.request("screen").then(function(lock) {
      wakeLock.asking = false;
      wakeLock.held = lock;
      pageLog("the screen is kept on");
      lock.addEventListener("release", function() {
        if (wakeLock.held === lock)
          wakeLock.held = null;
      });
      keepScreenOn();  // paused or ended meanwhile: let it go at once
    }, function(error) {
      wakeLock.asking = false;
      pageLog("the screen may dim: no wake lock (" + error.message + ")");
    });
  } else if (wakeLock.held) {
    var lock = wakeLock.held;
    wakeLock.held = null;
    lock.release().then(function() { pageLog("the screen may dim again"); }, function() {});
  }
}

// --- the page's own files ------------------------------------------------------------
function registerServiceWorker() {
  if (!("serviceWorker" in navigator) || !/^https?:$/.test(location.protocol))
    return;
  navigator.serviceWorker.register("sw.js").then(function() {
    pageLog("the page and its default pack are kept for use offline");
  }, function(error) {
    pageLog("no offline copy (" + error.message + ")");
  });
}

var Module = {
  canvas: document.getElementById("screen"),
  brovanelEvents: [],
  // The music's blocks, and how far ahead of what plays the worker keeps
  // them: about three seconds, so that a worker kept from its turns that
  // long (a machine with many times more work than cores) still leaves the
  // worklet music to play. Nothing waits for the lead: the keys act on the
  // gain node and the context, and the cues go out as they are heard.
  brovanelMusicBlock: 1024,
  brovanelMusicLead: 144 * 1024,
  print: function(text) { console.log(text); },
  printErr: function(text) { console.log(text); },
  toggleFullscreen: toggleFullscreen,
  showMessage: showMessage,
  drawFrame: drawFrame,
  onDisplayOpen: onDisplayOpen,
  onViewerState: onViewerState,
  onOsd: onOsd,
  onFrameShown: onFrameShown,
  onFitChanged: fitCanvas,
  onFirstFrame: function() {
    pageLog("first frame " + Math.round(performance.now() - page.startMs) + " ms after the start");
  },
  onRuntimeInitialized: function() {
    page.runtimeReady = true;
    checkAddressOptions();
    showStartScene();
    listScenes("scenes");
    document.getElementById("scenes-heading").hidden = false;
    page.readyWaiters.splice(0).forEach(function(resolve) { resolve(); });
    readyToStart();
  },
};

watchControls();
watchDrops();
document.getElementById("play").addEventListener("click", startShow);
document.getElementById("again").addEventListener("click", function() {
  history.replaceState(null, "", location.pathname + location.search);
  checkAddressOptions();
  startShow();
});
document.addEventListener("visibilitychange", onVisibilityChange);

if (!openedFromFile()) {
  startMusicWorker();
  registerServiceWorker();
  loadSizes().then(function() {
    return Promise.all([
      loadProgram(),
      loadMusicEngine(),
      keptPack().then(function(kept) {
        if (kept) {
          page.pack = {dat: kept.dat, s3m: kept.s3m, names: kept.names || ["BROVANEL.DAT", "BROVANEL.S3M"],
                       dropped: true};
          pageLog("dropped pack taken from the browser's store");
          return;
        }
        return loadDefaultPack();
      }),
    ]);
  }).then(function() {
    showPackName();
    prepareMusic();
    readyToStart();
  }, function(error) {
    setStatus("The page could not load: " + error.message + ". Reload it to try again.");
    pageLog("loading failed: " + error.message);
  });
}
