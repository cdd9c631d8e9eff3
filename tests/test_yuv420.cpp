// The frames handed to the video encoder: RGB to Y'CbCr 4:2:0 against the
// BT.601 formula in floating point, the limited range's ends, and chroma
// taken from the mean of each 2x2 block (odd widths included).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "capture/yuv420.h"

namespace {

struct Exact {
    double y, cb, cr;
};

// BT.601 in the limited range, from 8-bit R, G, B.
Exact bt601(double r, double g, double b)
{
    double luma = 0.299 * r + 0.587 * g + 0.114 * b;
    return {16 + 219 * luma / 255, 128 + 224 * (b - luma) / (1.772 * 255), 128 + 224 * (r - luma) / (1.402 * 255)};
}

TEST(Yuv420, EveryColourOfAGridWithinOneStepOfTheFormula)
{
    for (int r = 0; r <= 255; r += 15) {
        for (int g = 0; g <= 255; g += 15) {
            for (int b = 0; b <= 255; b += 15) {
                Exact want = bt601(r, g, b);
                EXPECT_NEAR(luma_of(r, g, b), want.y, 1.0) << r << " " << g << " " << b;
                EXPECT_NEAR(blue_difference_of_sum(4 * r, 4 * g, 4 * b), want.cb, 1.0) << r << " " << g << " " << b;
                EXPECT_NEAR(red_difference_of_sum(4 * r, 4 * g, 4 * b), want.cr, 1.0) << r << " " << g << " " << b;
            }
        }
    }
}

TEST(Yuv420, BlackAndWhiteAreTheEndsOfTheLimitedRange)
{
    struct Case {
        uint8_t rgb;
        uint8_t y;
    };
    for (Case c : {Case{0, 16}, Case{255, 235}}) {
        uint8_t top[6] = {c.rgb, c.rgb, c.rgb, c.rgb, c.rgb, c.rgb};
        uint8_t y_top[2], y_bottom[2], u = 0, v = 0;
        rgb_rows_to_yuv420(top, top, 2, y_top, y_bottom, &u, &v);
        EXPECT_EQ(y_top[0], c.y);
        EXPECT_EQ(y_bottom[1], c.y);
        EXPECT_EQ(u, 128);
        EXPECT_EQ(v, 128);
    }
}

// Each pixel's own luma; the chroma of its block's mean colour, so that a
// block of pure red and pure blue side by side, on rows of black, gives
// the chroma of (64, 0, 64), and the odd last column that of itself.
TEST(Yuv420, ChromaIsTheMeanOfEachBlockAndLumaEachPixelsOwn)
{
    const std::vector<uint8_t> top = {255, 0, 0, 0, 0, 255, 0, 255, 0};
    const std::vector<uint8_t> bottom = {0, 0, 0, 0, 0, 0, 0, 255, 0};
    uint8_t y_top[3], y_bottom[3], u[2], v[2];
    rgb_rows_to_yuv420(top.data(), bottom.data(), 3, y_top, y_bottom, u, v);
    EXPECT_EQ(y_top[0], luma_of(255, 0, 0));
    EXPECT_EQ(y_top[1], luma_of(0, 0, 255));
    EXPECT_EQ(y_top[2], luma_of(0, 255, 0));
    EXPECT_EQ(y_bottom[0], 16);
    EXPECT_EQ(y_bottom[2], luma_of(0, 255, 0));
    Exact mean = bt601(63.75, 0, 63.75);
    EXPECT_NEAR(u[0], mean.cb, 1.0);
    EXPECT_NEAR(v[0], mean.cr, 1.0);
    Exact green = bt601(0, 255, 0);
    EXPECT_NEAR(u[1], green.cb, 1.0);
    EXPECT_NEAR(v[1], green.cr, 1.0);
}

}  // namespace
