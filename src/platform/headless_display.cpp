// The display without a window: a back buffer in memory, flips that wait
// for the next refresh boundary of the virtual clock, and the frames shown
// handed to a recorder when one is set.
#include <cstring>
#include <deque>
#include <vector>

#include "platform/clock.h"
#include "platform/virtual_clock.h"
#include "platform/display.h"
#include "platform/headless_display.h"
#include "platform/indexed_source.h"
#include "platform/osd.h"
#include "platform/refresh_pacer.h"
#include "platform/terminal.h"
#include "platform/timeline_pointer.h"

namespace {

// What the pump hands out: a queued event, or the pointer's doing, which
// the timeline turns into events as a window's mouse is.
struct HeadlessInput {
    bool pointer = false;
    PlatformEvent event;
    PointerInput pointer_input;
};

struct HeadlessDisplay {
    int width = 0;
    int height = 0;
    int pitch = 0;
    PixelFormatInfo format;
    std::vector<uint8_t> back;
    std::vector<uint8_t> front;
    std::deque<HeadlessInput> events;
    TimelinePointer pointer;
    bool locked = false;
    bool fail_next_lock = false;
    uint64_t flips = 0;
    uint64_t redraws = 0;
    bool fullscreen = false;
    bool stop_sent = false;  // the close asked for by the recorder
    std::vector<uint32_t> osd_overlay;
    uint64_t osd_draws = 0;
    PictureAspect aspect = PictureAspect::four_three;
    bool integer_scale = false;
    // What the back and the front buffer were made of, when known.
    bool back_known = false;
    bool front_known = false;
    IndexedFrameSource back_source;
    IndexedFrameSource front_source;
};

bool skip_unseen = false;
const HeadlessRecorder* recorder = nullptr;

HeadlessDisplay display;

bool headless_open(int width, int height, const char*, const DisplayOptions& options,
                   PixelFormatInfo* format, std::string*)
{
    display.width = width;
    display.height = height;
    display.format = pixel_format_info(options.format);
    // A pitch wider than the row, as real textures often have, so that code
    // which ignores the pitch shows up in tests.
    int row_bytes = width * (display.format.bits / 8);
    display.pitch = (row_bytes + 15) / 16 * 16 + 16;
    display.back.assign(static_cast<size_t>(display.pitch) * height, 0);
    display.front = display.back;
    display.back_known = false;
    display.front_known = false;
    display.events.clear();
    display.pointer = TimelinePointer();
    // The window of a real run is shown and activated at once.
    display.events.push_back({false, {PlatformEventKind::activate, 0}, {}});
    display.locked = false;
    display.fail_next_lock = false;
    display.flips = 0;
    display.redraws = 0;
    display.fullscreen = options.fullscreen;
    display.stop_sent = false;
    display.osd_overlay.assign(static_cast<size_t>(width) * height, 0);
    display.osd_draws = 0;
    display.aspect = options.aspect;
    display.integer_scale = options.integer_scale;
    *format = display.format;
    return true;
}

bool headless_poll_event(PlatformEvent* event)
{
    // A recording that failed or was interrupted ends the show, as closing
    // the window would.
    if (recorder && recorder->should_stop() && !display.stop_sent) {
        display.stop_sent = true;
        *event = {PlatformEventKind::close_request, 0};
        return true;
    }
    while (!display.events.empty()) {
        HeadlessInput input = display.events.front();
        display.events.pop_front();
        if (!input.pointer) {
            *event = input.event;
            return true;
        }
        if (timeline_pointer_input(&display.pointer, input.pointer_input, wall_clock_ms(), event))
            return true;
    }
    return timeline_pointer_pending(&display.pointer, event);
}

void headless_restore() {}

bool headless_lock(uint8_t** pixels, int* pitch)
{
    if (display.fail_next_lock) {
        display.fail_next_lock = false;
        return false;
    }
    display.locked = true;
    display.back_known = false;
    *pixels = display.back.data();
    *pitch = display.pitch;
    return true;
}

void headless_unlock()
{
    display.locked = false;
}

// The on-screen display over the "window": in an image of its own, as a
// window's backend lays it over the picture; the frames are not touched.
void draw_osd()
{
    uint64_t now = wall_clock_ms();
    if (!osd_visible(now) || display.osd_overlay.empty())
        return;
    osd_draw(now, display.osd_overlay.data(), display.width, display.height, display.width);
    ++display.osd_draws;
}

void headless_flip()
{
    uint64_t boundary = 0;
    if (clock_is_virtual()) {
        boundary = virtual_clock_wait_refresh();
        count_virtual_flip(boundary);
    }
    // The back buffer becomes the front; the old front is the next back
    // buffer, whose every row presentation writes again (as after a real
    // page flip, its contents are stale until then).
    display.front.swap(display.back);
    display.front_known = display.back_known;
    display.front_source = display.back_source;
    display.back_known = false;
    ++display.flips;
    if (recorder)
        recorder->frame(boundary, display.front.data(), display.pitch, display.format, display.width,
                        display.height);
    draw_osd();
}

void headless_show_now(uint64_t)
{
    display.front = display.back;
    display.front_known = display.back_known;
    display.front_source = display.back_source;
    ++display.flips;
    if (recorder && recorder->frame_from)
        recorder->frame_from(virtual_clock_samples(), display.front.data(), display.pitch, display.format,
                             display.width, display.height);
    draw_osd();
}

int headless_ask_yes_no(const char*, const char*, const BoxLimits&, BoxEnd* end)
{
    *end = BoxEnd::not_shown;
    return 0;
}

BoxEnd headless_message_box(const char*, const char*, const BoxLimits&)
{
    return BoxEnd::not_shown;
}

void headless_close()
{
    display.back.clear();
    display.front.clear();
    display.back_known = false;
    display.front_known = false;
    display.events.clear();
    display.osd_overlay.clear();
}

// No clock moves: a redraw shows the same frame again at once.
void headless_redraw()
{
    ++display.redraws;
    draw_osd();
}

bool headless_toggle_fullscreen()
{
    display.fullscreen = !display.fullscreen;
    return display.fullscreen;
}

void headless_set_fit(PictureAspect aspect, bool integer_scale)
{
    display.aspect = aspect;
    display.integer_scale = integer_scale;
}

const DisplayBackend headless_backend = {
    headless_open,  headless_poll_event, headless_restore,     headless_lock,
    headless_unlock, headless_flip,      headless_ask_yes_no,  headless_message_box,
    headless_close, headless_redraw,     headless_toggle_fullscreen, headless_set_fit,
    nullptr,        nullptr,             nullptr,              headless_show_now,
};

}  // namespace

const DisplayBackend* headless_display_backend()
{
    return &headless_backend;
}

void headless_push_event(const PlatformEvent& event)
{
    display.events.push_back({false, event, {}});
}

void headless_push_pointer(PointerAction action, int x, int y)
{
    display.events.push_back({true, {}, {action, x, y, display.width, display.height}});
}

const uint8_t* headless_front_buffer(int* pitch)
{
    *pitch = display.pitch;
    return display.front.data();
}

uint64_t headless_flip_count()
{
    return display.flips;
}

void headless_fail_next_lock()
{
    display.fail_next_lock = true;
}

uint64_t headless_redraw_count()
{
    return display.redraws;
}

bool headless_fullscreen()
{
    return display.fullscreen;
}

const uint32_t* headless_osd_overlay()
{
    return display.osd_overlay.data();
}

uint64_t headless_osd_draws()
{
    return display.osd_draws;
}

void headless_skip_unseen_frames(bool skip)
{
    skip_unseen = skip;
}

bool headless_frames_seen()
{
    return !skip_unseen || recorder != nullptr;
}

void headless_set_recorder(const HeadlessRecorder* new_recorder)
{
    recorder = new_recorder;
}

bool headless_recording()
{
    return recorder != nullptr;
}

void headless_describe_back_buffer(const IndexedFrameSource* source)
{
    display.back_known = source != nullptr;
    if (source)
        display.back_source = *source;
}

const IndexedFrameSource* headless_front_source()
{
    return display.front_known ? &display.front_source : nullptr;
}
