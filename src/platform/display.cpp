/*
 * Passes the shell's display calls on to a table of function pointers, the headless one unless
 * another was chosen. The chosen table and an open flag are the shared state: drawing and event
 * calls do nothing or return false while the display is closed, but questions and message boxes go
 * through regardless. In real time a flip is wrapped in calls to the refresh pacer; on the virtual
 * clock it goes straight to the backend. The usual order is choose, open, then lock, unlock and
 * flip per frame, then close.
 */
#include "platform/display.h"
#include "platform/headless_display.h"

#include "platform/clock.h"
#include "platform/refresh_pacer.h"

namespace {
const DisplayBackend* backend = nullptr;
bool display_open = false;

const DisplayBackend* current()
{
    // The default is filled in on first use, so a run that chose no backend needs no set-up call.
    if (!backend)
        backend = headless_display_backend();
    return backend;
}
}  // namespace

PixelFormatInfo pixel_format_info(DisplayPixelFormat format)
{
    // The swapped formats exchange the red and blue masks and leave green alone. In rgb565,
    // 0xF800, 0x7E0 and 0x1F are 5, 6 and 5 bits, 16 in all.
    switch (format) {
    case DisplayPixelFormat::rgb32: return {32, 0xFF0000, 0xFF00, 0xFF};
    case DisplayPixelFormat::rgb32_swapped: return {32, 0xFF, 0xFF00, 0xFF0000};
    case DisplayPixelFormat::rgb24: return {24, 0xFF0000, 0xFF00, 0xFF};
    case DisplayPixelFormat::rgb24_swapped: return {24, 0xFF, 0xFF00, 0xFF0000};
    case DisplayPixelFormat::rgb565: return {16, 0xF800, 0x7E0, 0x1F};
    case DisplayPixelFormat::rgb565_swapped: return {16, 0x1F, 0x7E0, 0xF800};
    }
    // Reached by a value outside the enumerators: zero bits and zero masks.
    return {};
}

void platform_use_display_backend(const DisplayBackend* new_backend)
{
    // Close the old display before changing backend: this clears the flag without calling the old
    // backend's close. Null brings the headless default back.
    backend = new_backend;
    display_open = false;
}

bool platform_display_open(int width, int height, const char* title, const DisplayOptions& options,
                           PixelFormatInfo* format, std::string* error)
{
    // A failed open leaves the flag false, so later drawing calls stay away from the backend.
    display_open = current()->open(width, height, title, options, format, error);
    return display_open;
}

bool platform_display_is_open()
{
    return display_open;
}

bool platform_poll_event(PlatformEvent* event)
{
    return display_open && current()->poll_event(event);
}

void platform_display_restore()
{
    if (display_open)
        current()->restore();
}

bool platform_display_lock(uint8_t** pixels, int* pitch)
{
    return display_open && current()->lock(pixels, pitch);
}

void platform_display_unlock()
{
    if (display_open)
        current()->unlock();
}

bool platform_display_frame_due()
{
    // Headless, every frame is shown and its flip lands on the boundary.
    if (!display_open || clock_is_virtual())
        return true;
    return pace_frame_due();
}

void platform_display_flip()
{
    if (!display_open)
        return;
    // Headless, the flip itself lands on the virtual clock's next boundary.
    if (clock_is_virtual()) {
        current()->flip();
        return;
    }
    // The pacer must see both sides of the flip, so these three calls keep this order.
    pace_refresh_before_present();
    current()->flip();
    pace_refresh_after_present();
}

bool platform_display_flip_unchanged()
{
    // keeps_frame is called without a null test, so a backend that sets flip_unchanged must set it
    // too. On false nothing has been paced, and the caller can do a full flip.
    if (!display_open || clock_is_virtual() || !current()->flip_unchanged || !current()->keeps_frame())
        return false;
    pace_refresh_before_present();
    // False means the backend returned at once without waiting, so the pacer is told that no
    // present took place before the refresh is ended as usual.
    if (!current()->flip_unchanged())
        pace_refresh_without_present();
    pace_refresh_after_present();
    return true;
}

int platform_ask_yes_no(const char* caption, const char* text, const BoxLimits& limits, BoxEnd* end)
{
    return current()->ask_yes_no(caption, text, limits, end);
}

BoxEnd platform_message_box(const char* caption, const char* text, const BoxLimits& limits)
{
    return current()->message_box(caption, text, limits);
}

void platform_display_redraw()
{
    if (display_open)
        current()->redraw();
}

void platform_display_show_now(uint64_t shown_samples)
{
    if (!display_open)
        return;
    if (current()->show_now)
        current()->show_now(shown_samples);
    else
        current()->redraw();
}

bool platform_display_toggle_fullscreen()
{
    return display_open && current()->toggle_fullscreen();
}

bool platform_display_set_fit(PictureAspect aspect, bool integer_scale)
{
    // set_fit may be null; the answer tells the caller whether the change was passed on.
    if (!display_open || !current()->set_fit)
        return false;
    current()->set_fit(aspect, integer_scale);
    return true;
}

void platform_display_show_viewer_state(const ViewerState& state)
{
    if (display_open && current()->show_viewer_state)
        current()->show_viewer_state(state);
}

bool platform_display_window_place(WindowPlace* place)
{
    // Ask before closing: once the display is closed this is false, even if the window had a
    // place.
    return display_open && current()->window_place && current()->window_place(place);
}

void platform_display_close()
{
    if (display_open)
        current()->close();
    display_open = false;
}

bool platform_display_frame_seen()
{
    // Any other backend counts as seen; for the headless one, headless_frames_seen decides.
    return current() != headless_display_backend() || headless_frames_seen();
}

bool platform_display_takes_sources()
{
    return current() == headless_display_backend() && headless_recording();
}

void platform_display_describe_back_buffer(const IndexedFrameSource* source)
{
    // This goes to the headless code directly, as the table has no entry for it; with another
    // backend the source is dropped.
    if (current() == headless_display_backend())
        headless_describe_back_buffer(source);
}
