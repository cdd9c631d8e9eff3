// The screen: opening the display, showing a 32-bit frame, and the window
// procedure that turns Escape and the close request into stop_requested.
#pragma once

#include <cstdint>
#include <string>

#include "core/row_convert.h"
#include "platform/display.h"

// The size given to open_display; presentation converts this many rows and
// columns.
extern int32_t display_width;
extern int32_t display_height;
// Non-zero while the window has the focus; nothing is drawn while it is 0.
extern uint32_t display_active;
// Chosen by open_display; none when the pixel format is not supported.
extern RowConverter row_converter;

// Called by main before open_display: full-screen or window, scale, format.
void set_display_options(const DisplayOptions& options);
// Those options as the viewer's keys have changed them since.
const DisplayOptions& current_display_options();

// Opens the window of width x height titled `name` and picks the row
// converter. Called once by the shell at start-up. False when there is no
// window, with the display's reason in `error` when one is given.
bool open_display(int32_t width, int32_t height, const char* name, std::string* error = nullptr);

// Pumps the events (window procedure, timer tick), then converts the frame
// into the back buffer and flips; draws nothing while inactive. In real
// time a frame is taken to be the one on screen until display_frame_changed
// says otherwise (present_frame and present_hires_frame say it): whoever
// changes the frame otherwise calls that first.
void show_true_color_frame(const uint32_t* frame);

// The scene that presented the frame now on screen.
const char* frame_on_screen_scene();

// Called when the frame about to be shown differs from the last one handed
// to show_true_color_frame (present.h notices): it is converted again.
void display_frame_changed();
// True while the back buffer last flipped holds the last frame handed over.
bool display_shows_last_frame();

// Applies one event the way the window procedure does.
void window_procedure(const PlatformEvent& event);

// Puts the display's state back to how the process starts (tests).
void reset_display_state();
