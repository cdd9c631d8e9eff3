// The page around the show: loads the pack, waits for a click or a key
// (browsers allow sound only after one), then runs the program with the
// pack in its data folder. Keys go to the program as the key codes of its
// events; a BROVANEL.DAT/BROVANEL.S3M pair dropped on the page replaces the
// default pack (dropped during the show, it waits in the browser's
// IndexedDB while the page reloads to its start screen).
//
// Query options: seconds=S ends the show after S seconds of show time,
// start=SCENE starts at a scene, size=320x200 plays the small frames.
// For tests and benchmarks: frame-times=1 has the program write each
// frame's times to /frame-times.txt in its file system (read back with
// FS.readFile after the end), block=MS holds the page's thread up with a
// busy loop for MS ms every two seconds of the show.
"use strict";

var page = {
  started: false,
  ended: false,
  runtimeReady: false,
  pack: null,           // {dat: Uint8Array, s3m: Uint8Array, name: text}
  startMs: 0,
  query: new URLSearchParams(location.search),
};

function pageLog(text) {
  console.log("brovanel-page: " + text);
}

function setStatus(text) {
  document.getElementById("status").textContent = text;
}

// The key codes of the program's events (those of the original's window
// messages) for the keys it knows; 0x100 for any other.
var keyCodes = {
  Escape: 0x1B, Enter: 0x0D, NumpadEnter: 0x0D, Pause: 0x13, Space: 0x20,
  ArrowLeft: 0x25, ArrowUp: 0x26, ArrowRight: 0x27, ArrowDown: 0x28, PrintScreen: 0x2C,
  KeyM: 0x4D, KeyP: 0x50, NumpadAdd: 0x6B, NumpadSubtract: 0x6D, F11: 0x7A, F12: 0x7B,
  Equal: 0xBB, Minus: 0xBD,
};
var eventKey = 1, eventHidden = 2, eventShown = 3;
var modifierKeys = ["ShiftLeft", "ShiftRight", "ControlLeft", "ControlRight", "AltLeft", "AltRight",
                    "MetaLeft", "MetaRight", "CapsLock"];

function queueEvent(kind, value) {
  Module.brovanelEvents.push(kind * 0x10000 + (value || 0));
}

function toggleFullscreen() {
  var stage = document.getElementById("stage");
  if (document.fullscreenElement) {
    document.exitFullscreen();
    return false;
  }
  if (stage.requestFullscreen)
    stage.requestFullscreen().catch(function(error) { pageLog("full-screen refused: " + error.message); });
  return true;
}

function showMessage(caption, text) {
  var box = document.getElementById("message");
  box.textContent = caption + "\n\n" + text;
  box.hidden = false;
}

function fetchBytes(name) {
  return fetch(name).then(function(response) {
    if (!response.ok)
      throw new Error(name + ": " + response.status + " " + response.statusText);
    return response.arrayBuffer();
  }).then(function(buffer) { return new Uint8Array(buffer); });
}

function loadDefaultPack() {
  if (page.pack)
    return Promise.resolve();
  return Promise.all([fetchBytes("pack/BROVANEL.DAT"), fetchBytes("pack/BROVANEL.S3M")])
    .then(function(files) {
      if (!page.pack)
        page.pack = {dat: files[0], s3m: files[1], name: "default pack"};
    });
}

function useDroppedPack(dat, s3m) {
  page.pack = {dat: dat, s3m: s3m, name: "dropped pack"};
  document.getElementById("pack").textContent = "dropped pack (" + dat.byteLength + " + " + s3m.byteLength +
                                                " bytes)";
}

// --- a pack dropped during the show, kept across the reload ------------------
function openPackStore() {
  return new Promise(function(resolve, reject) {
    var request = indexedDB.open("brovanel", 1);
    request.onupgradeneeded = function() { request.result.createObjectStore("packs"); };
    request.onsuccess = function() { resolve(request.result); };
    request.onerror = function() { reject(request.error); };
  });
}

function packStoreTransaction(work) {
  return openPackStore().then(function(db) {
    return new Promise(function(resolve, reject) {
      var transaction = db.transaction("packs", "readwrite");
      var result = work(transaction.objectStore("packs"));
      transaction.oncomplete = function() { db.close(); resolve(result.value); };
      transaction.onerror = function() { db.close(); reject(transaction.error); };
      transaction.onabort = function() { db.close(); reject(transaction.error); };
    });
  });
}

function keepPendingPack(dat, s3m) {
  return packStoreTransaction(function(store) {
    store.put({dat: dat, s3m: s3m}, "pending");
    return {};
  });
}

// The pack kept by a drop during the show, taken out of the store; null
// when there is none.
function takePendingPack() {
  if (!window.indexedDB)
    return Promise.resolve(null);
  return packStoreTransaction(function(store) {
    var result = {value: null};
    var request = store.get("pending");
    request.onsuccess = function() {
      if (request.result) {
        result.value = request.result;
        store.delete("pending");
      }
    };
    return result;
  }).catch(function(error) {
    pageLog("no dropped pack could be read back (" + error + ")");
    return null;
  });
}

function prepareMusic() {
  if (Module.brovanelMusicWorker && page.pack) {
    Module.brovanelMusicWorker.postMessage({prepare: page.pack.s3m.slice().buffer, block: Module.brovanelMusicBlock,
                                            lead: Module.brovanelMusicLead});
  }
}

function readyToStart() {
  if (!page.runtimeReady || !page.pack || page.started)
    return;
  prepareMusic();
  setStatus("Ready.");
  document.getElementById("prompt").hidden = false;
  pageLog("ready");
}

function programArguments() {
  var args = ["--data", "/data", "--verbose", "--quiet"];
  var size = page.query.get("size") || "640x480";
  args.push("--size", size);
  if (page.query.get("seconds"))
    args.push("--seconds", page.query.get("seconds"));
  if (page.query.get("start"))
    args.push("--start", page.query.get("start"));
  if (page.query.get("frame-times"))
    args.push("--frame-times", "/frame-times.txt");
  return args;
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

function startShow() {
  if (page.started || !page.runtimeReady || !page.pack)
    return;
  page.started = true;
  // Made here, inside the click or key, so that the browser lets it sound.
  var Context = window.AudioContext || window.webkitAudioContext;
  var audio = Context ? new Context({sampleRate: 48000}) : null;
  var worklet = Promise.resolve(false);
  if (audio) {
    Module.brovanelAudio = audio;
    audio.resume();
    // A worklet loads only on a page from this machine or over https.
    if (audio.audioWorklet) {
      worklet = audio.audioWorklet.addModule("music-worklet.js").then(function() { return true; }, function(error) {
        pageLog("the audio worklet did not load (" + error.message + ")");
        return false;
      });
    }
  }
  page.startMs = performance.now();
  worklet.then(function(loaded) {
    Module.brovanelWorklet = loaded;
    runProgram();
  });
}

function runProgram() {
  try { FS.mkdir("/data"); } catch (e) { /* already there */ }
  FS.writeFile("/data/BROVANEL.DAT", page.pack.dat);
  FS.writeFile("/data/BROVANEL.S3M", page.pack.s3m);
  document.getElementById("start").hidden = true;
  document.getElementById("screen").focus();
  var args = programArguments();
  pageLog("starting: " + args.join(" "));
  var block = Number(page.query.get("block"));
  if (block > 0)
    holdThreadUp(block);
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
  pageLog("the show ended with status " + status + (error ? " (" + error + ")" : ""));
  if (status === 0 && document.getElementById("message").hidden)
    showMessage("Brovanel", "The show has ended. Reload the page to watch it again.");
}

function onKeyDown(event) {
  if (event.code === "KeyF" && !event.altKey) {
    toggleFullscreen();
    event.preventDefault();
    return;
  }
  if (!page.started) {
    if (modifierKeys.indexOf(event.code) < 0) {
      event.preventDefault();
      startShow();
    }
    return;
  }
  if (page.ended)
    return;
  var code = keyCodes[event.code] || 0x100;
  // A held key repeats only for the volume, as on the desktop.
  var repeats = code === 0x26 || code === 0x28 || code === 0xBB || code === 0xBD || code === 0x6B || code === 0x6D;
  if (!event.repeat || repeats)
    queueEvent(eventKey, code + (event.altKey ? 0x1000 : 0));
  if (code !== 0x100)
    event.preventDefault();
}

function takeDroppedPack(files) {
  var dat = null, s3m = null;
  for (var i = 0; i < files.length; ++i) {
    var name = files[i].name.toUpperCase();
    if (name === "BROVANEL.DAT") dat = files[i];
    if (name === "BROVANEL.S3M") s3m = files[i];
  }
  if (!dat || !s3m) {
    setStatus("Drop both files together: BROVANEL.DAT and BROVANEL.S3M.");
    return;
  }
  Promise.all([dat.arrayBuffer(), s3m.arrayBuffer()]).then(function(buffers) {
    var datBytes = new Uint8Array(buffers[0]), s3mBytes = new Uint8Array(buffers[1]);
    if (!page.started) {
      useDroppedPack(datBytes, s3mBytes);
      pageLog("dropped pack taken");
      readyToStart();
      return;
    }
    // The show cannot change its pack while it plays: the page starts
    // afresh with it.
    var failed = function(error) {
      pageLog("the dropped pack could not be kept (" + error + ")");
      showMessage("Brovanel", "The dropped pack could not be kept for the start screen: reload the page and " +
                              "drop it there.");
    };
    if (!window.indexedDB) {
      failed("no IndexedDB");
      return;
    }
    keepPendingPack(datBytes, s3mBytes).then(function() {
      pageLog("dropped pack kept; reloading");
      location.reload();
    }, failed);
  });
}

var Module = {
  canvas: document.getElementById("screen"),
  brovanelEvents: [],
  // The music's blocks, and how far ahead of what plays the worker keeps
  // them: about a second, so that a worker kept from its turns that long
  // still leaves the worklet music to play.
  brovanelMusicBlock: 1024,
  brovanelMusicLead: 48 * 1024,
  print: function(text) { console.log(text); },
  printErr: function(text) { console.log(text); },
  toggleFullscreen: toggleFullscreen,
  showMessage: showMessage,
  onFirstFrame: function() {
    pageLog("first frame " + Math.round(performance.now() - page.startMs) + " ms after the start");
  },
  onRuntimeInitialized: function() {
    page.runtimeReady = true;
    readyToStart();
  },
};

document.addEventListener("keydown", onKeyDown);
document.getElementById("start").addEventListener("click", startShow);
document.getElementById("fullscreen").addEventListener("click", function() { toggleFullscreen(); });
document.getElementById("screenshot").addEventListener("click", function() {
  if (page.started && !page.ended)
    queueEvent(eventKey, keyCodes.F12);
});
document.addEventListener("visibilitychange", function() {
  if (page.started && !page.ended)
    queueEvent(document.hidden ? eventHidden : eventShown, 0);
});
document.addEventListener("dragover", function(event) {
  event.preventDefault();
  document.getElementById("stage").classList.add("dragging");
});
document.addEventListener("dragleave", function() {
  document.getElementById("stage").classList.remove("dragging");
});
document.addEventListener("drop", function(event) {
  event.preventDefault();
  document.getElementById("stage").classList.remove("dragging");
  takeDroppedPack(event.dataTransfer.files);
});

startMusicWorker();
takePendingPack().then(function(kept) {
  if (kept) {
    useDroppedPack(kept.dat, kept.s3m);
    pageLog("dropped pack taken after the reload");
  }
  return loadDefaultPack();
}).then(readyToStart, function(error) {
  setStatus("The default pack could not be loaded (" + error.message + "); drop a BROVANEL.DAT and " +
            "BROVANEL.S3M pair here.");
});
