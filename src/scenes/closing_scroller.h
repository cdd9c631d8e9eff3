// The closing scroller: the end text over a rippled, spot-lit picture.
#pragma once

#include <cstdint>

// Loads both pictures, builds the tables and places the ripples. False,
// with the reason in load_failure(), when a picture cannot be loaded.
bool setup_closing_scroller();
// One tick of the time-driven state (from timer_tick); sets stop_requested
// when the text has passed.
void advance_closing_animation();
// Draws one frame into a 320x200 frame.
void step_closing_scroller(uint8_t* frame);
