// The show's timeline as a page element over the bottom of the picture: a
// slider across the show (role "slider", its accessible name "Show time",
// its value text the time, the length and the scene there: "1:23.4 of
// 4:28.8, tunnel"), the scene marks with their names above it and the time
// under it. It is up when the program's on-screen display has it up (on a
// seek, on a pause and while paused, for 2 s after the mouse moves over the
// picture or a tap), while it is being dragged, and while it has the
// keyboard's focus.
//
// A press on it seeks there at once, a drag seeks as it moves (the latest
// position wins: web_seek_to_ms hands the program one position at its next
// pump) and the release seeks where it is let go. On the focused slider
// Left and Right (and Down and Up) move it 5 s (with Shift 30 s), Page Down
// and Page Up 30 s, Home and End to the ends, without seeking; Enter seeks
// there and Escape puts it back.
"use strict";

var timeline = {
  shown: null,      // the timeline the program last had up: {now, length, pinned, marks: [{name, ms}]}
  value: 0,         // the slider's value (ms)
  span: 60000,      // the time its right end stands for (ms)
  dragging: false,  // a pointer holds the slider
  editing: false,   // the keyboard has moved the slider and not yet sought
  target: -1,       // the show time last sought, until the show lands (-1: none)
  landings: 0,      // the program's count of landed seeks, as last told
  marksKey: "",     // the marks and length drawn, to draw them again only when they change
};

var thumbWidth = 14;  // px: page.css's thumb; the bar's ends are half of it in

function timelineSlider() {
  return document.getElementById("timeline-slider");
}

// "1:23.4", as the desktop's timeline writes a time.
function clockText(ms) {
  ms = Math.max(0, Math.floor(ms));
  var seconds = Math.floor(ms / 1000) % 60;
  return Math.floor(ms / 60000) + ":" + (seconds < 10 ? "0" : "") + seconds + "." + Math.floor(ms / 100) % 10;
}

// The time the slider's right end stands for: the show's length, or while
// that is not known the whole minute past what is known (as the desktop).
function timelineSpan(shown) {
  if (shown.length > 0)
    return shown.length;
  var known = shown.now;
  shown.marks.forEach(function(mark) { known = Math.max(known, mark.ms); });
  return (Math.floor(known / 60000) + 1) * 60000;
}

// The scene playing at `ms`: the last mark at or before it.
function sceneAt(shown, ms) {
  var name = "";
  shown.marks.forEach(function(mark) {
    if (mark.ms <= ms)
      name = mark.name;
  });
  return name;
}

function timelineValueText(shown, ms) {
  var text = clockText(ms) + (shown.length > 0 ? " of " + clockText(shown.length) : "");
  var scene = sceneAt(shown, ms);
  return scene ? text + ", " + sceneLabel(scene) : text;
}

// A point along the bar, as CSS: where the thumb's centre is at that fraction.
function alongBar(fraction, extraPx) {
  return "calc(" + (thumbWidth / 2 + (extraPx || 0)) + "px + " + fraction + " * (100% - " + thumbWidth + "px))";
}

// The show time under the pointer's column `x` (client pixels), held to the ends.
function timelineMsAt(x) {
  var box = timelineSlider().getBoundingClientRect();
  var fraction = (x - box.left - thumbWidth / 2) / Math.max(1, box.width - thumbWidth);
  return Math.round(Math.max(0, Math.min(1, fraction)) * timeline.span);
}

// The scene marks and their names: each name from its mark up to the next
// mark, cut short with an ellipsis; the current scene's drawn whole over
// its neighbours.
function drawMarks(shown, span) {
  var key = span + "|" + shown.marks.map(function(mark) { return mark.name + "@" + mark.ms; }).join(",");
  if (key === timeline.marksKey)
    return;
  timeline.marksKey = key;
  var ticks = document.getElementById("timeline-ticks"), names = document.getElementById("timeline-names");
  ticks.textContent = "";
  names.textContent = "";
  shown.marks.forEach(function(mark, i) {
    var from = Math.min(1, mark.ms / span);
    var to = i + 1 < shown.marks.length ? Math.min(1, shown.marks[i + 1].ms / span) : 1;
    var tick = document.createElement("span");
    tick.className = "tick";
    tick.style.left = alongBar(from);
    ticks.appendChild(tick);
    var name = document.createElement("span");
    name.className = "name";
    name.dataset.scene = mark.name;
    name.textContent = sceneLabel(mark.name);
    name.style.left = alongBar(from, 3);
    name.style.maxWidth = "calc(" + (to - from) + " * (100% - " + thumbWidth + "px) - 6px)";
    names.appendChild(name);
  });
}

// The slider at `ms`: its value and text, the part played, the thumb, the
// time under it and the current scene's name.
function showTimelineAt(shown, ms) {
  var slider = timelineSlider(), span = timelineSpan(shown);
  ms = Math.max(0, Math.min(ms, span));
  drawMarks(shown, span);
  timeline.span = span;
  timeline.value = ms;
  slider.setAttribute("aria-valuemax", String(span));
  slider.setAttribute("aria-valuenow", String(Math.round(ms)));
  slider.setAttribute("aria-valuetext", timelineValueText(shown, ms));
  var at = alongBar(ms / span);
  document.getElementById("timeline-thumb").style.left = at;
  document.getElementById("timeline-played").style.width = at;
  document.getElementById("timeline-time").textContent =
    clockText(ms) + " / " + (shown.length > 0 ? clockText(shown.length) : "?");
  var scene = sceneAt(shown, ms);
  var names = document.getElementById("timeline-names").children;
  for (var i = 0; i < names.length; ++i)
    names[i].classList.toggle("current", names[i].dataset.scene === scene);
}

// What the slider shows now: where it is held (a drag, the keyboard, a
// seek not yet landed), or the show's time.
function refreshTimeline() {
  var box = document.getElementById("timeline"), slider = timelineSlider();
  var programUp = !!(feedback.osd && feedback.osd.timeline);
  var up = !!timeline.shown && (programUp || timeline.dragging || document.activeElement === slider);
  box.classList.toggle("up", up);
  if (!timeline.shown)
    return;
  // The time of the frame on the canvas (the program's timeline tells it
  // only when what it would draw changes).
  var now = Module.brovanelShownMs !== undefined ? Module.brovanelShownMs : timeline.shown.now;
  var held = timeline.dragging || timeline.editing;
  showTimelineAt(timeline.shown, held ? timeline.value : timeline.target >= 0 ? timeline.target : now);
}

// The on-screen display's timeline, whenever the display changes (null
// when it is down).
function onTimeline(shown) {
  if (shown)
    timeline.shown = shown;
  refreshTimeline();
}

// Each frame put on the canvas: the slider, when up, follows it.
function onTimelineFrame() {
  if (timeline.shown && document.getElementById("timeline").classList.contains("up"))
    refreshTimeline();
}

// The viewer's state: true when a seek has landed since it was last told.
function onTimelineLandings(landings) {
  if (landings === timeline.landings)
    return false;
  timeline.landings = landings;
  timeline.target = -1;
  refreshTimeline();
  return true;
}

function seekTo(ms, final) {
  if (!page.started || page.ended)
    return;
  if (final)
    timeline.target = ms;
  Module._web_seek_to_ms(ms, final ? 1 : 0);
}

// The slider is there from the show's start to its end only.
function resetTimeline(during) {
  timeline.shown = null;
  timeline.dragging = timeline.editing = false;
  timeline.target = -1;
  timeline.landings = 0;
  timeline.marksKey = "";
  var box = document.getElementById("timeline"), slider = timelineSlider();
  box.hidden = !during;
  box.classList.remove("up");
  slider.tabIndex = during ? 0 : -1;
  slider.setAttribute("aria-disabled", during ? "false" : "true");
}

// The keys of the focused slider; true when it took the key.
function timelineKey(event) {
  var step = event.shiftKey ? 30000 : 5000, ms = timeline.value;
  switch (event.code) {
  case "ArrowLeft": case "ArrowDown": ms -= step; break;
  case "ArrowRight": case "ArrowUp": ms += step; break;
  case "PageDown": ms -= 30000; break;
  case "PageUp": ms += 30000; break;
  case "Home": ms = 0; break;
  case "End": ms = timeline.span; break;
  case "Enter": case "NumpadEnter":
    timeline.editing = false;
    seekTo(timeline.value, true);
    refreshTimeline();
    return true;
  case "Escape":
    if (!timeline.editing)
      return false;
    timeline.editing = false;
    refreshTimeline();
    return true;
  default:
    return false;
  }
  if (!timeline.shown)
    return true;
  timeline.editing = true;
  timeline.value = Math.max(0, Math.min(timeline.span, ms));
  refreshTimeline();
  return true;
}

function watchTimeline() {
  var slider = timelineSlider(), stage = document.getElementById("stage");
  // A press seeks at once, a drag as it goes (the pointer held to the
  // slider however far it goes), the release where it is let go; then the
  // keys go back to the picture (Left and Right seek again).
  slider.addEventListener("pointerdown", function(event) {
    if (!timeline.shown || event.button !== 0)
      return;
    slider.setPointerCapture(event.pointerId);
    timeline.dragging = true;
    timeline.editing = false;
    timeline.value = timelineMsAt(event.clientX);
    seekTo(timeline.value, false);
    refreshTimeline();
    event.preventDefault();
  });
  slider.addEventListener("pointermove", function(event) {
    if (!timeline.dragging)
      return;
    var ms = timelineMsAt(event.clientX);
    if (ms === timeline.value)
      return;
    timeline.value = ms;
    seekTo(ms, false);
    refreshTimeline();
  });
  function letGo(event) {
    if (!timeline.dragging)
      return;
    timeline.dragging = false;
    if (event.type === "pointerup")
      timeline.value = timelineMsAt(event.clientX);
    seekTo(timeline.value, true);
    Module.canvas.focus();
    refreshTimeline();
  }
  slider.addEventListener("pointerup", letGo);
  slider.addEventListener("pointercancel", letGo);
  slider.addEventListener("keydown", function(event) {
    if (event.altKey || event.ctrlKey || event.metaKey || !timelineKey(event))
      return;
    event.preventDefault();
    event.stopPropagation();
  });
  // Focused (Tab), it comes up with the time of the frame on screen.
  slider.addEventListener("focus", function() {
    pointerMoved();
    refreshTimeline();
  });
  slider.addEventListener("blur", function() {
    timeline.editing = false;
    refreshTimeline();
  });
  // The mouse moving over the picture (not merely the page moving under a
  // still pointer), or a tap: the program puts the timeline up for a while.
  stage.addEventListener("pointermove", function(event) {
    if (event.pointerType === "mouse" && (event.movementX || event.movementY))
      pointerMoved();
  });
  stage.addEventListener("pointerdown", pointerMoved);
}

function pointerMoved() {
  if (!page.started || page.ended)
    return;
  var queued = eventPointerMoved * 0x10000;
  if (Module.brovanelEvents.indexOf(queued) < 0)
    queueEvent(eventPointerMoved, 0);
}
