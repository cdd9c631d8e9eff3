// What the viewer sees and touches around the picture: the picture drawn
// crisp at any size, the keys, the key help (? or H), the control bar a tap
// brings up on a touch screen, full screen, and the program's on-screen
// display (its messages: the volume, muted, a screenshot's name; the key
// help; the fast-forward's progress; the timeline, page-timeline.js) and
// the pause as page elements over the picture.
"use strict";

// The key codes of the program's events (those of the original's window
// messages, src/platform/display.h) for the keys it knows; 0x100 for any
// other.
var keyCodes = {
  Escape: 0x1B, Enter: 0x0D, NumpadEnter: 0x0D, Pause: 0x13, Space: 0x20,
  PageUp: 0x21, PageDown: 0x22, End: 0x23, Home: 0x24,
  ArrowLeft: 0x25, ArrowUp: 0x26, ArrowRight: 0x27, ArrowDown: 0x28, PrintScreen: 0x2C,
  KeyA: 0x41, KeyH: 0x48, KeyI: 0x49, KeyM: 0x4D, KeyP: 0x50, NumpadAdd: 0x6B, NumpadSubtract: 0x6D, F1: 0x70,
  F11: 0x7A, F12: 0x7B,
  Equal: 0xBB, Comma: 0xBC, Minus: 0xBD, Period: 0xBE, NumpadComma: 0xBC,
};
// The keypad's other keys stand for what they say: its 7 without Num Lock
// is Home, its decimal point with it a period (or a comma).
var keypadKeys = {
  Home: 0x24, End: 0x23, PageUp: 0x21, PageDown: 0x22, ArrowLeft: 0x25, ArrowUp: 0x26, ArrowRight: 0x27,
  ArrowDown: 0x28, ".": 0xBE, ",": 0xBC,
};
// The keys a held key repeats, as on the desktop: the volume, the 5 s
// steps and the frame steps.
var repeatingKeys = [0x26, 0x28, 0xBB, 0xBD, 0x6B, 0x6D, 0x25, 0x27, 0xBC, 0xBE];
// Event kinds, and the modifiers of a key event (web_display.cpp).
var eventKey = 1, eventHidden = 2, eventShown = 3, eventPointerMoved = 5;
var withAlt = 0x1000, withShift = 0x2000, withCtrl = 0x4000;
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
// neighbour, then fitted to the stage in the picture's aspect (4:3, or
// square pixels after A) with a smooth filter (none after I, when the fit
// is the whole factors themselves). The page draws both steps itself onto
// a canvas of the fitted size in device pixels, which the browser shows
// 1:1: a canvas at whole factors left to the browser to fit costs its
// compositor a scaled draw of four times the pixels at every frame
// (bench/page_floor).
var picture = {frameWidth: 0, frameHeight: 0, factorX: 1, factorY: 1, source: null, whole: null};

function fitCanvas() {
  var canvas = Module.canvas, stage = document.getElementById("stage");
  if (!picture.frameWidth || !Module._web_fit_picture)
    return;
  var ratio = window.devicePixelRatio || 1;
  var box = stage.getBoundingClientRect();
  var outWidth = Math.max(1, Math.round(box.width * ratio)), outHeight = Math.max(1, Math.round(box.height * ratio));
  var fit = Module._web_fit_picture(picture.frameWidth, picture.frameHeight, outWidth, outHeight) >> 2;
  var width = Math.max(1, HEAP32[fit + 2]), height = Math.max(1, HEAP32[fit + 3]);
  picture.factorX = HEAP32[fit + 4];
  picture.factorY = HEAP32[fit + 5];
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
  }
  canvas.style.left = HEAP32[fit] / ratio + "px";
  canvas.style.top = HEAP32[fit + 1] / ratio + "px";
  canvas.style.width = width / ratio + "px";
  canvas.style.height = height / ratio + "px";
  canvas.style.imageRendering = "pixelated";
  if (picture.source)
    drawFrame(picture.source);
}

// The canvas at whole factors of the frame, made again when they change.
function wholeCanvas(width, height) {
  if (!picture.whole || picture.whole.width !== width || picture.whole.height !== height) {
    picture.whole = document.createElement("canvas");
    picture.whole.width = width;
    picture.whole.height = height;
  }
  return picture.whole;
}

function drawFrame(source) {
  picture.source = source;
  var canvas = Module.canvas;
  var context = canvas.getContext("2d", {alpha: false});
  var width = picture.frameWidth * picture.factorX, height = picture.frameHeight * picture.factorY;
  var fitted = width !== canvas.width || height !== canvas.height;
  var from = source;
  if (fitted && (picture.factorX > 1 || picture.factorY > 1)) {
    from = wholeCanvas(width, height);
    var whole = from.getContext("2d", {alpha: false});
    whole.imageSmoothingEnabled = false;
    whole.drawImage(source, 0, 0, width, height);
  }
  context.imageSmoothingEnabled = fitted;
  context.imageSmoothingQuality = "low";
  context.drawImage(from, 0, 0, canvas.width, canvas.height);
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
var feedback = {state: null, osd: null};

// The viewer's state (paused, volume, muted, the scene playing), whenever
// it changes: the pause stays on show while it lasts, as the page has no
// status line; the key help pauses the show too, and says so itself.
function onViewerState(state) {
  var wasPaused = feedback.state && feedback.state.paused;
  feedback.state = state;
  showPause();
  keepScreenOn();
  if (state.scene)
    onScene(state.scene);
  // The address follows a pause at once, and a seek at the frame it lands on.
  if (state.paused && !wasPaused)
    onShowStopped();
  if (onTimelineLandings(state.landings))
    onSeekLanded();
}

function showPause() {
  var helpUp = feedback.osd && feedback.osd.help;
  var paused = !!(feedback.state && feedback.state.paused);
  document.getElementById("paused").hidden = !paused || !!helpUp;
  showTouchLabels();
}

// The control bar's buttons say what a tap does now: Play while paused,
// Unmute while muted.
function showTouchLabels() {
  var state = feedback.state || {};
  setLabel(document.getElementById("touch-pause"), state.paused ? "Play" : "Pause");
  setLabel(document.getElementById("touch-mute"), state.muted ? "Unmute" : "Mute");
}

function setLabel(button, label) {
  if (button.textContent !== label)
    button.textContent = label;
}

// The program's on-screen display, whenever it changes: the message with
// its bar (the volume), the fast-forward's progress, the key help.
function onOsd(content) {
  feedback.osd = content;
  var note = document.getElementById("osd");
  // "Paused" is said by the pause's own badge.
  var message = content.message === "Paused" ? "" : content.message;
  document.getElementById("osd-text").textContent = message;
  var bar = document.getElementById("osd-bar");
  bar.hidden = content.bar < 0;
  document.getElementById("osd-bar-fill").style.width = Math.max(0, content.bar) + "%";
  note.hidden = !message;
  var progress = document.getElementById("forward");
  progress.hidden = !content.progress;
  if (content.progress) {
    document.getElementById("forward-title").textContent = content.progress.title;
    document.getElementById("forward-bar").value = content.progress.permille / 1000;
    document.getElementById("forward-detail").textContent = content.progress.detail;
  }
  if (content.help)
    showHelp(content.help.title, content.help.lines);
  else if (helpShown())
    document.getElementById("help").hidden = true;
  showPause();
  onTimeline(content.timeline || null);
}

function clearFeedback() {
  feedback.state = null;
  feedback.osd = null;
  ["osd", "paused", "forward", "help"].forEach(function(id) { document.getElementById(id).hidden = true; });
  showTouchLabels();
  resetTimeline(false);
}

// --- key help ----------------------------------------------------------------------
// During the show the help is the program's (H, F1 or ?: the show pauses
// while it is up, as on the desktop); before and after, the page shows
// the same keys itself.
function helpShown() {
  return !document.getElementById("help").hidden;
}

function showHelp(title, lines) {
  document.getElementById("help-title").textContent = title;
  var table = document.getElementById("help-keys");
  table.textContent = "";
  lines.forEach(function(line) {
    var row = table.insertRow();
    row.insertCell().textContent = line[0];
    row.insertCell().textContent = line[1];
  });
  document.getElementById("help").hidden = false;
}

// The program's keys, for the help before and after the show.
function programKeys() {
  var text = Module.ccall("web_key_help", "string", [], []);
  return text.split("\n").filter(Boolean).map(function(line) { return line.split("\t"); });
}

function toggleHelp() {
  if (page.started && !page.ended) {
    queueEvent(eventKey, keyCodes.KeyH);
    return;
  }
  if (helpShown()) {
    document.getElementById("help").hidden = true;
    return;
  }
  if (page.runtimeReady)
    showHelp("Keys", programKeys());
}

// --- the touch screen's control bar ------------------------------------------------
var touchBar = {timer: 0};

function showTouchBar() {
  var bar = document.getElementById("touchbar");
  bar.hidden = false;
  placeTimeline();
  clearTimeout(touchBar.timer);
  touchBar.timer = setTimeout(function() {
    bar.hidden = true;
    placeTimeline();
  }, 4000);
}

// The timeline sits above the control bar while that is up.
function placeTimeline() {
  var bar = document.getElementById("touchbar");
  document.getElementById("timeline").style.bottom = bar.hidden ? "" : bar.offsetHeight + 6 + "px";
}

function watchTouches() {
  document.getElementById("stage").addEventListener("pointerdown", function(event) {
    if (event.pointerType === "touch" && page.started && !page.ended && event.target.tagName !== "BUTTON" &&
        !document.getElementById("timeline").contains(event.target))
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
  if ((event.key === "?" || event.code === "KeyH" || event.code === "F1") && !event.altKey && !event.ctrlKey &&
      !event.metaKey) {
    if (!event.repeat)
      toggleHelp();
    event.preventDefault();
    return;
  }
  // Escape closes the key help rather than ending the show.
  if (helpShown() && event.code === "Escape") {
    toggleHelp();
    event.preventDefault();
    return;
  }
  if (event.code === "KeyF" && !event.altKey && !event.ctrlKey && !event.metaKey) {
    toggleFullscreen();
    event.preventDefault();
    return;
  }
  if (!page.started || page.ended) {
    if (startsTheShow(event)) {
      event.preventDefault();
      startShow();
    }
    return;
  }
  var code = programKeyCode(event);
  if (!event.repeat || repeatingKeys.indexOf(code) >= 0)
    queueEvent(eventKey, code + (event.altKey ? withAlt : 0) + (event.shiftKey ? withShift : 0) +
               (event.ctrlKey ? withCtrl : 0));
  if (code !== 0x100)
    event.preventDefault();
}

// Before and after the show only Enter or Space start it, and only where
// no link or button has the focus (there they are the browser's, which
// follows the link or presses the button); every other key is the
// browser's own: Tab moves the focus, F5 and Ctrl+R reload, Ctrl+L goes to
// the address.
function startsTheShow(event) {
  if (event.code !== "Enter" && event.code !== "NumpadEnter" && event.code !== "Space")
    return false;
  if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey || event.repeat)
    return false;
  var focused = document.activeElement;
  return !focused || !/^(A|BUTTON|INPUT|SELECT|TEXTAREA)$/.test(focused.tagName);
}

function programKeyCode(event) {
  if (keyCodes[event.code])
    return keyCodes[event.code];
  if (/^Numpad/.test(event.code) && keypadKeys[event.key])
    return keypadKeys[event.key];
  return 0x100;
}

function watchControls() {
  document.addEventListener("keydown", onKeyDown);
  document.getElementById("fullscreen").addEventListener("click", function() { toggleFullscreen(); });
  document.getElementById("screenshot").addEventListener("click", function() { queueKey(keyCodes.F12); });
  document.getElementById("keys").addEventListener("click", toggleHelp);
  document.getElementById("help").addEventListener("click", toggleHelp);
  document.getElementById("help-close").addEventListener("click", function(event) {
    event.stopPropagation();
    toggleHelp();
  });
  window.addEventListener("resize", fitCanvas);
  document.addEventListener("fullscreenchange", fitCanvas);
  watchTouches();
  watchTimeline();
}
