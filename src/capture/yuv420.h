// Frames for a video encoder: 8-bit R, G, B rows to planar Y'CbCr 4:2:0,
// BT.601 coefficients in the limited range (Y' 16 to 235, Cb and Cr 16 to
// 240), the format H.264 players expect. Each chroma sample is taken from
// the mean of its 2x2 pixels.
#pragma once

#include <cstdint>

// Converts two rows of `width` RGB triples (the second is `top` again for
// the last row of an odd height): their luma into y_top and y_bottom
// (width bytes each), their chroma into u and v ((width + 1) / 2 bytes).
void rgb_rows_to_yuv420(const uint8_t* top, const uint8_t* bottom, int width, uint8_t* y_top,
                        uint8_t* y_bottom, uint8_t* u, uint8_t* v);

// Luma of one pixel, and the chroma of the sums of four (each sum of R, G
// or B at most 4 x 255).
uint8_t luma_of(int r, int g, int b);
uint8_t blue_difference_of_sum(int r4, int g4, int b4);
uint8_t red_difference_of_sum(int r4, int g4, int b4);
