// Colour and indexed-frame helpers shared by the scenes. None presents.
#pragma once

#include <cstdint>

// color_table from a 768-byte palette of 6-bit components.
void set_palette(const uint8_t* palette);
// One entry of color_table; gives the same value as set_palette.
void set_palette_entry(int index, uint8_t red, uint8_t green, uint8_t blue);
// Moves every component of current one unit towards target.
void fade_palette_step(uint8_t* current, const uint8_t* target);
// Copies a width x height picture into a frame at (x, y), clipped to the
// rectangle; the destination row stride is clip_width and the first row is
// found through row_offsets. Every byte is copied, index 0 included.
void blit_clipped(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* source,
                  int32_t clip_x, int32_t clip_y, int32_t clip_width, int32_t clip_height,
                  uint8_t* destination);
// Over one 640x480 frame: destination = source where source < threshold - bias.
void copy_below_threshold(uint8_t* destination, const uint8_t* source, const uint8_t* threshold,
                          int32_t bias);
