#include "core/display.h"

#include <cstdio>

#include "core/frame_digest.h"
#include "core/frame_times.h"
#include "core/checkpoint.h"
#include "core/present.h"
#include "core/scene_log.h"
#include "core/seek_control.h"
#include "core/state.h"
#include "core/timer.h"
#include "core/true_color_source.h"
#include "core/viewer.h"
#include "platform/clock.h"
#include "platform/virtual_clock.h"
#include "core/viewer_keys.h"

int32_t display_width = 0;
int32_t display_height = 0;
uint32_t display_active = 0;
RowConverter row_converter = nullptr;

namespace {
DisplayOptions display_options;
// The back buffer last flipped holds the frame last handed over: nothing
// has changed it since (display_frame_changed).
bool back_buffer_current = false;

// The rest of a frame that reached the screen.
// `scene` presented it (a landing between two flips shows a frame of the
// scene before the one it resumed).
char scene_on_screen[64] = "-";

void frame_on_screen(const uint32_t* frame, const char* scene = current_scene_name())
{
    std::snprintf(scene_on_screen, sizeof scene_on_screen, "%s", scene);
    frame_times_record(true, frame_on_screen_samples(), scene);
    // A frame that only comes on screen at the limit is not part of the show.
    if (!show_time_limit_due())
        frame_digest_record(frame, display_width, display_height,
                            static_cast<uint32_t>(frame_on_screen_samples() / 48), scene);
    viewer_frame_shown();
    notify_frame_on_screen();
    platform_yield();
}
}  // namespace

const char* frame_on_screen_scene()
{
    return scene_on_screen;
}

void display_frame_changed()
{
    back_buffer_current = false;
}

bool display_shows_last_frame()
{
    return back_buffer_current;
}

void set_display_options(const DisplayOptions& options)
{
    display_options = options;
}

const DisplayOptions& current_display_options()
{
    return display_options;
}

bool open_display(int32_t width, int32_t height, const char* name, std::string* error)
{
    std::string reason;
    display_width = width;
    display_height = height;
    row_converter = nullptr;
    back_buffer_current = false;
    PixelFormatInfo format;
    if (!platform_display_open(width, height, name, display_options, &format, &reason)) {
        if (error)
            *error = reason;
        return false;
    }
    row_converter = choose_row_converter(format.bits, format.red_mask, format.green_mask,
                                         format.blue_mask);
    return row_converter != nullptr;
}

void window_procedure(const PlatformEvent& event)
{
    switch (event.kind) {
    case PlatformEventKind::activate:
        display_active = 1;
        break;
    case PlatformEventKind::deactivate:
        display_active = 0;
        break;
    case PlatformEventKind::set_cursor:
        // The cursor stays hidden over the window; the backend hides it.
        break;
    case PlatformEventKind::key_down:
        // Escape sets stop_requested; the viewer's keys act around the show.
        viewer_act(viewer_action_for(event));
        break;
    case PlatformEventKind::close_request:
        // The window stays; the show ends at the next test of the flag.
        viewer_act(ViewerAction::quit);
        break;
    case PlatformEventKind::pointer_moved:
        viewer_pointer_moved();
        break;
    case PlatformEventKind::timeline_seek:
        viewer_timeline_seek(event.seek_ms);
        break;
    }
}

namespace {

// The events of a pump while fast-forwarding: keys act (a new seek among
// them), but a pause waits for the landing.
void read_events_fast_forwarding()
{
    PlatformEvent event;
    while (!seek_requested() && platform_poll_event(&event))
        window_procedure(event);
}

// The events of a pump: a pause stops the reading (the rest is read while
// paused), and holds the show here.
void read_events()
{
    PlatformEvent event;
    while (!viewer_paused() && !seek_requested() && platform_poll_event(&event))
        window_procedure(event);
    if (viewer_paused() && !seek_requested())
        viewer_hold_while_paused();
}

// Converts `frame` into the back buffer; false when it cannot be locked.
bool convert_into_back_buffer(const uint32_t* frame)
{
    platform_display_restore();
    uint8_t* pixels = nullptr;
    int pitch = 0;
    if (!platform_display_lock(&pixels, &pitch))
        return false;
    // Nothing reads the back buffer of a headless run that only plays.
    int32_t rows = platform_display_frame_seen() ? display_height : 0;
    for (int32_t r = 0; r < rows; ++r)
        row_converter(frame + static_cast<ptrdiff_t>(r) * display_width,
                      pixels + static_cast<ptrdiff_t>(r) * pitch, display_width);
    platform_display_unlock();
    if (rows > 0)
        platform_display_describe_back_buffer(true_color_source(frame));
    back_buffer_current = false;
    return true;
}

// A fast-forward lands between two presents: the frame presented before
// this one is on screen at the target. It is made again from the kept copy
// and shown at once, without a flip: the show's time stays where it is.
void show_kept_frame()
{
    if (!true_color_frame || !presented_frame_kept() || !platform_display_is_open() || !row_converter)
        return;
    expand_presented_frame(true_color_frame);
    note_frame_on_screen(presented_frame_shown_samples());
    if (!convert_into_back_buffer(true_color_frame))
        return;
    platform_display_show_now(presented_frame_shown_samples());
    // F12 saves this frame, with its colours, until the next is shown.
    int noted_width = 0, noted_height = 0;
    const uint32_t* noted_colors = nullptr;
    const uint8_t* noted = viewer_noted_frame(&noted_width, &noted_height, &noted_colors);
    int32_t width = 0, height = 0;
    const uint32_t* colors = nullptr;
    const uint8_t* pixels = presented_frame_pixels(&width, &height, &colors);
    viewer_note_frame(pixels, width, height, colors);
    frame_on_screen(true_color_frame, presented_frame_scene());
    viewer_note_frame(noted, noted_width, noted_height, noted_colors);
}

// How far ahead of a landing's time the frames presented are kept.
constexpr uint64_t landing_keep_samples = 10 * 48000;

// While fast-forwarding: whether this frame is still to be skipped (the
// flip then only moves the show's time, as a headless flip does).
bool fast_forward_skips()
{
    read_events_fast_forwarding();
    if (seek_requested())
        return true;
    pump_timer();
    uint64_t next = virtual_clock_next_refresh();
    LandingStep step = landing_step(refresh_boundary(next), refresh_boundary(next + 1), running_scene());
    if (step == LandingStep::land_before && !presented_frame_kept())
        step = LandingStep::land_here;
    if (step == LandingStep::skip) {
        // A landing at a time may show this frame when the next flip passes
        // its target: kept when that is near, even where frames are not.
        const LandingTarget& target = landing_target();
        bool near = (target.kind == LandingTarget::at_time || target.kind == LandingTarget::after_time) &&
                    refresh_boundary(next) + landing_keep_samples >= target.samples;
        take_presented_frame(near);
        // Nothing is drawn, and nobody waits for what is not shown.
        if (!clock_is_virtual())
            clock_run_free();
        virtual_clock_wait_refresh();
        note_presented_frame_shown(virtual_clock_samples());
        viewer_status_update(false);
        viewer_fast_forward_progress();
        return true;
    }
    set_fast_forward(false);
    // The frame on screen before the seek is not what the show has now.
    forget_expanded_frame();
    back_buffer_current = false;
    notify_landing();
    if (step == LandingStep::land_before) {
        show_kept_frame();
        take_presented_frame(true);
        read_events();
        // A key read while the frame before is on screen may ask for a seek
        // (a frame step while paused): it steps from that frame, and this
        // one is not shown.
        if (seek_requested())
            return true;
    } else {
        take_presented_frame(true);
    }
    // The fast-forward looked nothing up, and the frame before may have
    // just been made into true_color_frame: this frame (or, for a frame
    // shown again as it was last made, the one before) is made from the
    // kept copy.
    if (true_color_frame && presented_frame_kept())
        expand_presented_frame(true_color_frame);
    return false;
}

}  // namespace

void show_true_color_frame(const uint32_t* frame)
{
    // Leaving a scene for a seek: nothing is shown and nothing waits.
    if (seek_requested())
        return;
    if (fast_forward_active()) {
        if (fast_forward_skips())
            return;
    } else {
        take_presented_frame();
        read_events();
        if (seek_requested())
            return;
        pump_timer();
    }

    // Past the --seconds limit the show is over: what a scene still does
    // before it next tests stop_requested (the rest of a fade) is not shown.
    if (show_time_limit_reached()) {
        // Nothing is drawn, and nobody waits for what is not shown: past the
        // limit a window's clock runs free too. The time passes as a
        // headless flip lets it.
        if (!clock_is_virtual())
            clock_run_free();
        virtual_clock_wait_refresh();
        viewer_status_update(false);
        return;
    }

    if (!display_active) {
        platform_sleep(1);
        // Nothing is drawn, but the show goes on, and so does its status line.
        viewer_status_update(false);
        return;
    }
    // Never lock or convert through a display or converter that was not made.
    if (!platform_display_is_open() || !row_converter)
        return;
    // A machine that has fallen behind leaves this frame out: the show's
    // time has moved on by a refresh as if it had been shown.
    if (!platform_display_frame_due()) {
        note_presented_frame_shown(virtual_clock_samples());
        frame_times_record(false, virtual_clock_samples(), current_scene_name());
        viewer_frame_not_shown();
        return;
    }
    // A frame equal to the one on screen (a scene waiting for its cue shows
    // its picture again and again) costs no conversion and, mostly, no
    // drawing: only the flip's pace.
    if (back_buffer_current && platform_display_flip_unchanged()) {
        note_presented_frame_shown(virtual_clock_samples());
        note_frame_on_screen(virtual_clock_samples());
        frame_on_screen(frame);
        return;
    }
    if (!convert_into_back_buffer(frame))
        return;  // this frame is dropped
    platform_display_flip();
    back_buffer_current = platform_display_frame_seen();
    note_presented_frame_shown(virtual_clock_samples());
    note_frame_on_screen(virtual_clock_samples());
    frame_on_screen(frame);
}

void reset_display_state()
{
    reset_viewer_state();
    display_width = 0;
    display_height = 0;
    display_active = 0;
    row_converter = nullptr;
    back_buffer_current = false;
    note_true_color_unknown();
}
