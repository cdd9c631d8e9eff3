// What true_color_frame was made of, for a display that hands it on with
// the frame (platform_display_takes_sources): the indexed frame last looked
// up into it, its colour table in the back buffer's own format, and whether
// the pixels the lookup left alone are black. Kept only while the display
// takes it.
#pragma once

#include <cstdint>

struct IndexedFrameSource;

// Presentation looked `frame` (width x height indices) up through `table`
// into `true_color` (screen_width x screen_height), each index a scale x
// scale block from pixel (x, y) on; the rest of `true_color` untouched.
void note_true_color_looked_up(const uint32_t* true_color, const uint8_t* frame, int width, int height, int scale,
                               int x, int y, const uint32_t* table);
// Every pixel of `true_color` was set to 0.
void note_true_color_black(const uint32_t* true_color);
// Written in some other way (a frame averaged down): nothing is known.
void note_true_color_unknown();

// What `true_color` holds, as the back buffer's row converter turns it:
// none when not known (or when a few of its pixels say otherwise, as they
// do once someone else wrote into it).
const IndexedFrameSource* true_color_source(const uint32_t* true_color);
