// Presenting indexed frames: look each pixel up in color_table, fit it to
// the display size into true_color_frame, then show it.
#pragma once

#include <cstdint>

// A 320x200 frame: doubled into rows 40..439 on a 640x480 display.
void present_frame(const uint8_t* frame, uint32_t* true_color);
// A 640x480 frame: rows 40..439 averaged 2x2 on a 320x200 display.
void present_hires_frame(const uint8_t* frame, uint32_t* true_color);

// The colour-table look-ups alone, without showing (benchmarks, tests).
void expand_frame(const uint8_t* frame, uint32_t* true_color);
void expand_hires_frame(const uint8_t* frame, uint32_t* true_color);
