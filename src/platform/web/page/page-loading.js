// Loading the page's large files with a progress bar: the program's and
// the music engine's WebAssembly and the default pack. The sizes to expect
// come from files.json (written by scripts/web.sh), so the bar is right
// whether the server sends the files as they are or compressed; without
// it, from each answer's Content-Length.
"use strict";

var loading = {
  sizes: {},     // file: bytes expected, from files.json
  files: {},     // file: {got, total}
};

function formatMegabytes(bytes) {
  return (bytes / 1048576).toFixed(1) + " MB";
}

function showLoadingProgress() {
  var got = 0, total = 0, known = true;
  Object.keys(loading.files).forEach(function(name) {
    var file = loading.files[name];
    got += file.got;
    if (file.total > 0)
      total += file.total;
    else
      known = false;
  });
  var bar = document.getElementById("progress");
  var text = "Loading the program and the pack: " + formatMegabytes(got);
  if (known && total > 0) {
    var share = Math.min(1, got / total);
    bar.value = share;
    text += " of " + formatMegabytes(total) + " (" + Math.floor(100 * share) + "%)";
  } else {
    bar.removeAttribute("value");
  }
  setStatus(text);
}

// The sizes of the page's files, or none when files.json is not there.
function loadSizes() {
  return fetch("files.json").then(function(response) {
    return response.ok ? response.json() : {files: {}};
  }).then(function(list) {
    loading.sizes = list.files || {};
  }, function() {
    loading.sizes = {};
  });
}

// The bytes of `name`, the bar following them as they come.
function fetchWithProgress(name) {
  var file = {got: 0, total: loading.sizes[name] || 0};
  loading.files[name] = file;
  showLoadingProgress();
  return fetch(name).then(function(response) {
    if (!response.ok)
      throw new Error(name + ": the server answered " + response.status + " " + response.statusText);
    if (!file.total && !response.headers.get("Content-Encoding"))
      file.total = Number(response.headers.get("Content-Length")) || 0;
    if (!response.body || !response.body.getReader) {
      return response.arrayBuffer().then(function(buffer) {
        file.got = buffer.byteLength;
        showLoadingProgress();
        return new Uint8Array(buffer);
      });
    }
    var reader = response.body.getReader(), pieces = [];
    function next() {
      return reader.read().then(function(step) {
        if (step.done)
          return;
        pieces.push(step.value);
        file.got += step.value.byteLength;
        showLoadingProgress();
        return next();
      });
    }
    return next().then(function() {
      var bytes = new Uint8Array(file.got), at = 0;
      pieces.forEach(function(piece) {
        bytes.set(piece, at);
        at += piece.byteLength;
      });
      file.total = file.got;
      showLoadingProgress();
      return bytes;
    });
  });
}

// The program: its WebAssembly with the bar, then its script, which
// compiles it.
function loadProgram() {
  return fetchWithProgress("brovanel.wasm").then(function(wasm) {
    Module.wasmBinary = wasm;
    return new Promise(function(resolve, reject) {
      var script = document.createElement("script");
      script.src = "brovanel.js";
      script.onload = resolve;
      script.onerror = function() { reject(new Error("brovanel.js could not be loaded")); };
      document.body.appendChild(script);
    });
  });
}

// The music worker's engine, handed to the worker.
function loadMusicEngine() {
  return fetchWithProgress("music-engine.wasm").then(function(wasm) {
    if (Module.brovanelMusicWorker)
      Module.brovanelMusicWorker.postMessage({engine: wasm.buffer}, [wasm.buffer]);
  });
}

// Opened from a file rather than served, a page may fetch nothing: it says
// so at once, with the command that serves it.
function openedFromFile() {
  if (location.protocol !== "file:")
    return false;
  setStatus("This page has to be served over http, not opened as a file: browsers let a page opened from " +
            "disk load neither its program nor its pack. In the folder that holds index.html, run");
  var command = document.createElement("pre");
  command.id = "serve-command";
  command.textContent = "python3 -m http.server 8000";
  document.getElementById("status").after(command);
  var then = document.createElement("p");
  then.textContent = "and open http://localhost:8000/ (or build and serve it with sh scripts/web.sh).";
  command.after(then);
  document.getElementById("progress").hidden = true;
  document.getElementById("hints").hidden = true;
  document.getElementById("bar").hidden = true;
  return true;
}
