// Packs dropped on the page: a BROVANEL.DAT and BROVANEL.S3M pair is
// checked as soon as it is dropped, with the checks the program makes
// before its first frame, and kept in the browser's IndexedDB until the
// viewer goes back to the default pack (the "Use the default pack"
// button). Dropped during the show, the page reloads to its start screen
// with it; one that cannot play is refused in a notice over the show,
// which plays on. A file larger than the desktop would read is refused
// before it is read.
"use strict";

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

function keepPack(pack) {
  return packStoreTransaction(function(store) {
    store.put({dat: pack.dat, s3m: pack.s3m, names: pack.names}, "kept");
    return {};
  });
}

function forgetKeptPack() {
  if (!window.indexedDB)
    return Promise.resolve();
  return packStoreTransaction(function(store) {
    store.delete("kept");
    return {};
  });
}

// The pack kept by an earlier drop; null when there is none.
function keptPack() {
  if (!window.indexedDB)
    return Promise.resolve(null);
  return packStoreTransaction(function(store) {
    var result = {value: null};
    var request = store.get("kept");
    request.onsuccess = function() { result.value = request.result || null; };
    return result;
  }).catch(function(error) {
    pageLog("no kept pack could be read (" + error + ")");
    return null;
  });
}

function showPackName() {
  var label = document.getElementById("pack");
  var button = document.getElementById("default-pack");
  if (page.pack && page.pack.dropped) {
    label.textContent = "dropped pack " + page.pack.names.join(" + ") + " (" + page.pack.dat.byteLength + " + " +
                        page.pack.s3m.byteLength + " bytes)";
    button.hidden = false;
  } else {
    label.textContent = "default pack";
    button.hidden = true;
  }
}

// What is wrong with a dropped pair, in the program's own words with the
// dropped files' names; "" when it would play. Called directly, not with
// ccall, so that it answers while the show runs too (programText, page.js).
function checkPack(pack) {
  var folder = "/dropped";
  try { FS.mkdir(folder); } catch (e) { /* there already */ }
  var dat = folder + "/" + pack.names[0], s3m = folder + "/" + pack.names[1];
  var problem;
  try {
    FS.writeFile(dat, pack.dat);
    FS.writeFile(s3m, pack.s3m);
    problem = programText("web_check_pack", [dat, s3m]);
    if (problem === null)
      problem = pack.names[0] + ": the name is too long to be checked";
  } catch (error) {
    problem = pack.names.join(" and ") + ": the page has no room for them (" + error + ")";
  }
  [dat, s3m].forEach(function(path) {
    try { FS.unlink(path); } catch (e) { /* never written */ }
  });
  return problem.split(folder + "/").join("");
}

// What is wrong with the sizes of a dropped pair, before a byte of it is
// read: the desktop's limits (the archive 4 GiB + 1376237 bytes, the module
// 64 MiB) and its words; "" when both may be read.
function checkPackSizes(dat, s3m) {
  var problem = programText("web_check_pack_sizes", [dat.name, dat.size, s3m.name, s3m.size]);
  return problem === null ? dat.name + ": the name is too long to be checked" : problem;
}

function packProblem(text) {
  return text + ". Drop a BROVANEL.DAT and BROVANEL.S3M pair that the desktop program plays (the files of its " +
         "data folder), or use the default pack.";
}

// Over the playing show: a notice that a click or 15 s takes away.
function showNotice(caption, text) {
  var notice = document.getElementById("notice");
  document.getElementById("notice-caption").textContent = caption;
  document.getElementById("notice-text").textContent = text;
  notice.hidden = false;
  clearTimeout(page.noticeTimer);
  page.noticeTimer = setTimeout(function() { notice.hidden = true; }, 15000);
}

function reportPackProblem(text) {
  pageLog("dropped pack refused: " + text);
  if (page.started && !page.ended)
    showNotice("The dropped pack cannot play; the show plays on.", text);
  else
    setStatus(text);
}

function takeDroppedPack(files) {
  var dat = null, s3m = null;
  for (var i = 0; i < files.length; ++i) {
    var name = files[i].name.toUpperCase();
    if (name === "BROVANEL.DAT") dat = files[i];
    if (name === "BROVANEL.S3M") s3m = files[i];
  }
  if (!dat || !s3m) {
    var names = [];
    for (var j = 0; j < files.length; ++j)
      names.push(files[j].name);
    reportPackProblem("Drop both files of a pack together, BROVANEL.DAT and BROVANEL.S3M (dropped: " +
                      (names.join(", ") || "nothing") + ").");
    return;
  }
  whenRuntimeReady().then(function() {
    var sizes = checkPackSizes(dat, s3m);
    if (sizes) {
      reportPackProblem(packProblem(sizes));
      return;
    }
    // Each file read on its own, so that a failure names it.
    var read = function(file) {
      return file.arrayBuffer().catch(function(error) {
        throw new Error(file.name + ": cannot read it: " + (error.message || error));
      });
    };
    return Promise.all([read(dat), read(s3m)]).then(function(bytes) {
      takeReadPack({dat: new Uint8Array(bytes[0]), s3m: new Uint8Array(bytes[1]), names: [dat.name, s3m.name],
                    dropped: true});
    });
  }).catch(function(error) {
    reportPackProblem(packProblem(error.message || String(error)));
  });
}

function takeReadPack(pack) {
  var problem = checkPack(pack);
  if (problem) {
    reportPackProblem(packProblem(problem));
    return;
  }
  var kept = window.indexedDB ? keepPack(pack) : Promise.reject(new Error("this browser has no IndexedDB"));
  if (!page.started || page.ended) {
    kept.catch(function(error) { pageLog("the dropped pack is not kept for later visits (" + error + ")"); });
    usePack(pack);
    pageLog("dropped pack taken");
    return;
  }
  // The show cannot change its pack while it plays: the page starts
  // afresh with it, on its start screen (the #scene= or #t= the show left
  // in the address is left behind; the query stays as the viewer typed it).
  kept.then(function() {
    pageLog("dropped pack kept; back to the start screen with it");
    history.replaceState(null, "", location.pathname + location.search);
    location.reload();
  }, function(error) {
    pageLog("the dropped pack could not be kept (" + error + ")");
    showNotice("The dropped pack could not be kept; the show plays on.",
               "Drop it again on the start screen (" + (error.message || error) + ").");
  });
}

function usePack(pack) {
  page.pack = pack;
  showPackName();
  prepareMusic();
  readyToStart();
}

function useDefaultPack() {
  forgetKeptPack().then(function() {
    pageLog("back to the default pack");
    page.pack = null;
    showPackName();
    return loadDefaultPack();
  }).then(function() {
    prepareMusic();
    readyToStart();
  }, function(error) {
    setStatus("The default pack could not be loaded (" + error.message + ").");
  });
}

function loadDefaultPack() {
  return Promise.all([fetchWithProgress("pack/BROVANEL.DAT"), fetchWithProgress("pack/BROVANEL.S3M")])
    .then(function(files) {
      if (!page.pack)
        page.pack = {dat: files[0], s3m: files[1], names: ["BROVANEL.DAT", "BROVANEL.S3M"], dropped: false};
    });
}

function watchDrops() {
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
  document.getElementById("default-pack").addEventListener("click", useDefaultPack);
  document.getElementById("notice").addEventListener("click", function(event) {
    event.stopPropagation();
    document.getElementById("notice").hidden = true;
  });
}
