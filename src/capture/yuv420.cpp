#include "capture/yuv420.h"

// The coefficients scaled by 256 (luma) and by 1024 for a sum of four
// pixels (chroma), each result rounded to nearest.
uint8_t luma_of(int r, int g, int b)
{
    return static_cast<uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
}

uint8_t blue_difference_of_sum(int r4, int g4, int b4)
{
    return static_cast<uint8_t>(((-38 * r4 - 74 * g4 + 112 * b4 + 512) >> 10) + 128);
}

uint8_t red_difference_of_sum(int r4, int g4, int b4)
{
    return static_cast<uint8_t>(((112 * r4 - 94 * g4 - 18 * b4 + 512) >> 10) + 128);
}

void rgb_rows_to_yuv420(const uint8_t* top, const uint8_t* bottom, int width, uint8_t* y_top,
                        uint8_t* y_bottom, uint8_t* u, uint8_t* v)
{
    for (int x = 0; x < width; ++x) {
        y_top[x] = luma_of(top[3 * x], top[3 * x + 1], top[3 * x + 2]);
        y_bottom[x] = luma_of(bottom[3 * x], bottom[3 * x + 1], bottom[3 * x + 2]);
    }
    for (int cx = 0; cx < (width + 1) / 2; ++cx) {
        // The last column of an odd width counts twice.
        int a = 2 * cx, b = 2 * cx + 1 < width ? 2 * cx + 1 : 2 * cx;
        int r4 = top[3 * a] + top[3 * b] + bottom[3 * a] + bottom[3 * b];
        int g4 = top[3 * a + 1] + top[3 * b + 1] + bottom[3 * a + 1] + bottom[3 * b + 1];
        int b4 = top[3 * a + 2] + top[3 * b + 2] + bottom[3 * a + 2] + bottom[3 * b + 2];
        u[cx] = blue_difference_of_sum(r4, g4, b4);
        v[cx] = red_difference_of_sum(r4, g4, b4);
    }
}
