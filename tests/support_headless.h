// Shared set-up for tests that run parts of the show headless.
#pragma once

#include <cstdint>
#include <vector>

#include "core/display.h"
#include "core/state.h"
#include "core/timer.h"
#include "platform/clock.h"
#include "platform/virtual_clock.h"
#include "platform/display.h"
#include "platform/headless_display.h"

// Puts the shared state, the display and the timer back to a fresh process
// and opens a headless display of the given size on a virtual clock.
inline void start_headless(int width, int height, DisplayPixelFormat format = DisplayPixelFormat::rgb32)
{
    reset_shared_state();
    reset_display_state();
    reset_timer();
    clock_use_virtual(60);
    set_virtual_clock_listener(ClockListenerSlot::music, nullptr);
    platform_use_display_backend(headless_display_backend());
    headless_skip_unseen_frames(false);  // every test sees its frames
    DisplayOptions options;
    options.format = format;
    set_display_options(options);
    screen_width = width;
    screen_height = height;
    open_display(width, height, "test");
}
