// The page's music worker: renders the song with the music engine (the
// cue renderer and libopenmpt compiled on their own) away from the show's
// thread, which may be busy or held up for a while, and sends the blocks
// straight to their player (the audio worklet, or the page's script
// processor) through a port of their own, keeping them `lead` frames
// ahead of what has begun to play. The cues it finds go to the page with
// their song frames; the page hands them to the show once they are heard.
//
// The page hands it the pack's module as soon as it has it: the worker
// loads the song and renders its first `lead` frames then, before the show
// starts, so that a show from the start hears its music at once.
//
// Messages from the page:
//   {engine: the music engine's WebAssembly (the page fetched it)}
//   {prepare: module bytes, block: frames, lead: frames}
//   {open: module bytes, from: song frame, row: null or {order, row, start}
//    (the row holding `from`, after a seek), block: frames, lead: frames, port}
//   "close"
// To the page: {opened: {load, skip, first, prepared, row}: ms it took to
// load the song, go to `from` (through `row` when given: "order.row", or ""
// when from the song's start) and render its first block (0 for a
// prepared song)},
// {cues: [[frame, value], ...]}, {error: text}. From the player, on the
// port: {played: stream frame} as each block begins to play.
"use strict";

importScripts("music-engine.js");

var engine = null;
var song = null;      // the song playing: {port, block, lead, sent, played}
var prepared = null;  // the song loaded ahead: {bytes, blocks: [{left, right}], cues}
var loading = null;   // the engine's loading, from the WebAssembly the page hands over

function loadEngine(wasm) {
  var settings = wasm ? {wasmBinary: new Uint8Array(wasm)} : {};
  loading = BrovanelMusicEngine(settings).then(function(loaded) { engine = loaded; });
}

function stopSong() {
  if (song) {
    song.port.onmessage = null;
    song.port.close();
    song = null;
  }
}

function close() {
  stopSong();
  prepared = null;
  engine._engine_close();
}

// Loads the module; false after telling the page why it could not.
function load(bytes) {
  var pointer = engine._malloc(bytes.length);
  engine.HEAPU8.set(bytes, pointer);
  var opened = engine._engine_open(pointer, bytes.length);
  engine._free(pointer);
  if (!opened)
    postMessage({error: engine.UTF8ToString(engine._engine_error())});
  return opened;
}

// The next block of the song, and the cues found in it.
function render(block, cues) {
  var pointer = engine._engine_render(block) >> 2;
  var left = engine.HEAPF32.slice(pointer, pointer + block);
  var right = engine.HEAPF32.slice(pointer + block, pointer + 2 * block);
  for (var value = engine._engine_take_cue(); value >= 0; value = engine._engine_take_cue())
    cues.push([engine._engine_cue_frame(), value]);
  return {left: left, right: right};
}

function prepare(message) {
  close();
  var bytes = new Uint8Array(message.prepare);
  if (!load(bytes))
    return;
  prepared = {bytes: bytes, blocks: [], cues: []};
  for (var sent = 0; sent < message.lead; sent += message.block)
    prepared.blocks.push(render(message.block, prepared.cues));
}

function sameBytes(a, b) {
  if (a.length !== b.length)
    return false;
  for (var i = 0; i < a.length; ++i) {
    if (a[i] !== b[i])
      return false;
  }
  return true;
}

function send(block) {
  song.port.postMessage({frame: song.sent, left: block.left, right: block.right}, [block.left.buffer, block.right.buffer]);
  song.sent += song.block;
}

function open(message) {
  var started = performance.now();
  var bytes = new Uint8Array(message.open);
  var ready = prepared && message.from === 0 && prepared.blocks.length > 0 &&
              prepared.blocks[0].left.length === message.block && sameBytes(prepared.bytes, bytes) ? prepared : null;
  prepared = null;
  stopSong();
  if (!ready && !load(bytes))
    return;
  var loaded = performance.now();
  // After a seek, to the row holding `from` and on from there; otherwise
  // (or when the player cannot go there) the song from its start, exactly
  // as the show's renderer played it.
  var row = message.row;
  var atRow = !ready && row && engine._engine_seek(row.order, row.row, row.start, message.from) === 1;
  if (!ready && !atRow) {
    if (row && !load(bytes))
      return;
    engine._engine_skip(message.from);
  }
  var skipped = performance.now();
  song = {port: message.port, block: message.block, lead: message.lead, sent: 0, played: 0};
  song.port.onmessage = function(event) {
    song.played = Math.max(song.played, event.data.played);
    feed();
  };
  if (ready) {
    ready.blocks.forEach(send);
    if (ready.cues.length > 0)
      postMessage({cues: ready.cues});
  } else {
    feed(1);
  }
  postMessage({opened: {load: loaded - started, skip: skipped - loaded, first: performance.now() - skipped,
                        prepared: !!ready, row: atRow ? row.order + "." + row.row : ""}});
  feed();
}

// Renders blocks until the player holds `lead` frames it has not begun (or
// `most` blocks at most).
function feed(most) {
  for (var n = 0; song && song.sent - song.played < song.lead && !(n >= most); ++n) {
    var cues = [];
    send(render(song.block, cues));
    if (cues.length > 0)
      postMessage({cues: cues});
  }
}

onmessage = function(event) {
  var message = event.data;
  if (message.engine !== undefined) {
    loadEngine(message.engine);
    return;
  }
  if (!loading)
    loadEngine(null);
  loading.then(function() {
    if (message === "close")
      close();
    else if (message.prepare)
      prepare(message);
    else if (message.open)
      open(message);
  }, function(error) {
    postMessage({error: "the music engine did not load (" + error + ")"});
  });
};
