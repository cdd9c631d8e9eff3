// The pointer over the on-screen display's timeline: what a backend's
// presses, drags and releases of the left button and its plain motion
// become as PlatformEvents (display.h), in the overlay's pixels. Shared by
// the window and the headless display, so that tests press and drag as a
// mouse would.
#pragma once

#include <cstdint>

#include "platform/display.h"

enum class PointerAction { press, move, release };

// One thing the pointer did, at overlay pixel (x, y) of an overlay of
// width x height (osd_overlay_size, osd_overlay_point).
struct PointerInput {
    PointerAction action = PointerAction::move;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// What is held between the inputs of a pump and from pump to pump.
struct TimelinePointer {
    bool dragging = false;      // the button went down on the bar and is held
    bool seek_pending = false;  // a drag moved since its last report
    uint32_t seek_ms = 0;
    bool moved = false;         // moved since the last pointer_moved
};

// Takes one input at `now_ms` (wall_clock_ms()); true, with `event` filled,
// for what is reported at once: a press on the bar, a release ending a drag.
bool timeline_pointer_input(TimelinePointer* pointer, const PointerInput& input, uint64_t now_ms,
                            PlatformEvent* event);
// Once the pump has nothing else: the drag's latest position, or else the
// motion, each once; false when neither is waiting.
bool timeline_pointer_pending(TimelinePointer* pointer, PlatformEvent* event);
// Ends a drag the button's release will not (the window lost the focus):
// true, with the final timeline_seek where it last was, when one was on.
bool timeline_pointer_end(TimelinePointer* pointer, PlatformEvent* event);
// Whether a drag is on (the backend holds the pointer to its window then).
bool timeline_pointer_dragging(const TimelinePointer& pointer);
