// What the viewer sees and touches around the picture: the picture drawn
// crisp at any size, the keys, the key help (? or H), the control bar a tap
// brings up on a touch screen, full screen, and the show's feedback (pause,
// volume, mute, screenshots) over the picture.
"use strict";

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

function queueKey(code) {
  if (page.started && !page.ended)
    queueEvent(eventKey, code);
}

// --- the picture ---------------------------------------------------------------
// As a window shows it: the frame scaled up by whole factors with nearest
// neighbour onto the canvas, which the style sheet then fits, 4:3, to the
// stage with the browser's smooth filter (image-rendering: pixelated when
// that last step is none).
var picture = {frameWidth: 0, frameHeight: 0, source: null};

function fitCanvas() {
  var canvas = Module.canvas, stage = document.getElementById("stage");
  if (!picture.frameWidth || !Module._web_fit_picture)
    return;
  var ratio = window.devicePixelRatio || 1;
  var box = stage.getBoundingClientRect();
  var outWidth = Math.max(1, Math.round(box.width * ratio)), outHeight = Math.max(1, Math.round(box.height * ratio));
  var fit = Module._web_fit_picture(picture.frameWidth, picture.frameHeight, outWidth, outHeight) >> 2;
  var width = picture.frameWidth * HEAP32[fit + 4], height = picture.frameHeight * HEAP32[fit + 5];
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
  }
  canvas.style.left = HEAP32[fit] / ratio + "px";
  canvas.style.top = HEAP32[fit + 1] / ratio + "px";
  canvas.style.width = HEAP32[fit + 2] / ratio + "px";
  canvas.style.height = HEAP32[fit + 3] / ratio + "px";
  canvas.style.imageRendering = HEAP32[fit + 2] === width && HEAP32[fit + 3] === height ? "pixelated" : "auto";
  if (picture.source)
    drawFrame(picture.source);
}

function drawFrame(source) {
  picture.source = source;
  var context = Module.canvas.getContext("2d", {alpha: false});
  context.imageSmoothingEnabled = false;
  context.drawImage(source, 0, 0, Module.canvas.width, Module.canvas.height);
}

function onDisplayOpen(width, height) {
  picture.frameWidth = width;
  picture.frameHeight = height;
  fitCanvas();
}

// --- full screen -----------------------------------------------------------------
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

// --- the show's feedback ---------------------------------------------------------
var feedback = {state: null, timer: 0};

// A note in the picture's corner for two seconds; while the music is
// muted, "Muted" stays there.
function showNote(text) {
  var note = document.getElementById("osd");
  note.textContent = text;
  note.hidden = false;
  clearTimeout(feedback.timer);
  feedback.timer = setTimeout(function() {
    var muted = feedback.state && feedback.state.muted && page.started && !page.ended;
    note.textContent = "Muted (M)";
    note.hidden = !muted;
  }, 2000);
}

function onViewerState(state) {
  var before = feedback.state;
  feedback.state = state;
  document.getElementById("paused").hidden = !state.paused;
  if (before && (before.volume !== state.volume || before.muted !== state.muted))
    showNote(state.muted ? "Muted (M), volume " + state.volume + "%" : "Volume " + state.volume + "%");
  if (state.scene)
    onScene(state.scene);
}

function clearFeedback() {
  feedback.state = null;
  clearTimeout(feedback.timer);
  document.getElementById("osd").hidden = true;
  document.getElementById("paused").hidden = true;
}

function onNote(text) {
  showNote(text.charAt(0).toUpperCase() + text.slice(1));
}

// --- key help ----------------------------------------------------------------------
function helpShown() {
  return !document.getElementById("help").hidden;
}

function toggleHelp() {
  document.getElementById("help").hidden = helpShown();
}

// --- the touch screen's control bar ------------------------------------------------
var touchBar = {timer: 0};

function showTouchBar() {
  var bar = document.getElementById("touchbar");
  bar.hidden = false;
  clearTimeout(touchBar.timer);
  touchBar.timer = setTimeout(function() { bar.hidden = true; }, 4000);
}

function watchTouches() {
  document.getElementById("stage").addEventListener("pointerdown", function(event) {
    if (event.pointerType === "touch" && page.started && !page.ended && event.target.tagName !== "BUTTON")
      showTouchBar();
  });
  var buttons = {"touch-pause": 0x50, "touch-mute": 0x4D, "touch-stop": 0x1B};
  Object.keys(buttons).forEach(function(id) {
    document.getElementById(id).addEventListener("click", function() {
      queueKey(buttons[id]);
      showTouchBar();
    });
  });
  document.getElementById("touch-fullscreen").addEventListener("click", function() {
    toggleFullscreen();
    showTouchBar();
  });
}

// --- keys -------------------------------------------------------------------------------
function onKeyDown(event) {
  if ((event.key === "?" || event.code === "KeyH") && !event.altKey && !event.ctrlKey && !event.metaKey) {
    toggleHelp();
    event.preventDefault();
    return;
  }
  if (helpShown() && event.code === "Escape") {
    toggleHelp();
    event.preventDefault();
    return;
  }
  if (event.code === "KeyF" && !event.altKey) {
    toggleFullscreen();
    event.preventDefault();
    return;
  }
  if (!page.started || page.ended) {
    if (modifierKeys.indexOf(event.code) < 0 && (event.code === "Enter" || event.code === "Space" || !page.ended)) {
      event.preventDefault();
      startShow();
    }
    return;
  }
  var code = keyCodes[event.code] || 0x100;
  // A held key repeats only for the volume, as on the desktop.
  var repeats = code === 0x26 || code === 0x28 || code === 0xBB || code === 0xBD || code === 0x6B || code === 0x6D;
  if (!event.repeat || repeats)
    queueEvent(eventKey, code + (event.altKey ? 0x1000 : 0));
  if (code !== 0x100)
    event.preventDefault();
}

function watchControls() {
  document.addEventListener("keydown", onKeyDown);
  document.getElementById("fullscreen").addEventListener("click", function() { toggleFullscreen(); });
  document.getElementById("screenshot").addEventListener("click", function() { queueKey(keyCodes.F12); });
  document.getElementById("keys").addEventListener("click", toggleHelp);
  document.getElementById("help").addEventListener("click", toggleHelp);
  window.addEventListener("resize", fitCanvas);
  document.addEventListener("fullscreenchange", fitCanvas);
  watchTouches();
}
