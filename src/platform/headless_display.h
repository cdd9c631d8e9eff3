// The display without a window: what the shell, the tests and a recording
// need of it beyond the backend contract of display.h.
#pragma once

#include <cstdint>

#include "platform/display.h"
#include "platform/timeline_pointer.h"

// A recording of the frames shown (the capture): each flipped frame with
// the refresh boundary from which it is shown, and whether the recording
// asks the show to end (a failed write, a signal). One at a time; null
// ends it. The recorder outlives its registration.
struct HeadlessRecorder {
    void (*frame)(uint64_t boundary, const uint8_t* pixels, int pitch, const PixelFormatInfo& format,
                  int width, int height);
    bool (*should_stop)();
    // A frame shown between two boundaries, from the show's time `samples`
    // on (a seek that lands between two flips); none: not recorded.
    void (*frame_from)(uint64_t samples, const uint8_t* pixels, int pitch, const PixelFormatInfo& format,
                       int width, int height) = nullptr;
};
void headless_set_recorder(const HeadlessRecorder* recorder);
bool headless_recording();

// What the back buffer was made of (platform_display_describe_back_buffer),
// and, during the recorder's frame callback, what the frame it is handed
// was made of: none when unknown (then only its pixels tell).
struct IndexedFrameSource;
void headless_describe_back_buffer(const IndexedFrameSource* source);
const IndexedFrameSource* headless_front_source();

// Queues an event for the next pump (tests).
void headless_push_event(const PlatformEvent& event);
// Queues what the left button or the mouse did at overlay pixel (x, y)
// (the headless overlay is the display's size): the pump reports it as a
// window's does, timeline_seek and pointer_moved events (tests).
void headless_push_pointer(PointerAction action, int x, int y);
// The last flipped frame (the headless back buffer after the flip), its
// pitch and the number of flips so far (tests).
const uint8_t* headless_front_buffer(int* pitch);
uint64_t headless_flip_count();
// Makes the next lock fail (tests of a dropped frame).
void headless_fail_next_lock();
// Redraws without a flip, and whether the headless "window" is full-screen
// (tests of pause and of the full-screen toggle).
uint64_t headless_redraw_count();
bool headless_fullscreen();
// The on-screen display as last laid over the headless "window": the
// overlay's pixels (0xAARRGGBB, display width x height) and how many times
// one was drawn (tests: the overlay never reaches a frame or a capture).
const uint32_t* headless_osd_overlay();
uint64_t headless_osd_draws();
// With true, the back buffer counts as unseen unless a recorder is set, so
// that presentation need not fill it (main, for a headless run that only
// plays; the tests keep the default, false, and read every frame).
void headless_skip_unseen_frames(bool skip);
bool headless_frames_seen();
