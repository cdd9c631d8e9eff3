/*
 * Checks the palette and pixel-copy routines against values worked out by hand or by a plain
 * reference loop. Palette bytes go through set_palette or set_palette_entry into the global
 * color_table, which the tests read back, while the fade works on 768-byte palettes that the test
 * owns. Destination buffers start with known contents, so a pixel written by mistake shows up. The
 * clipped-blit tests share a fixture that sets the global row_offsets and renews the frame before
 * each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/palette.h"
#include "core/state.h"

namespace {

TEST(SetPalette, ShiftsComponentsAndCarriesBetweenThem)
{
    struct Case {
        uint8_t r, g, b;
        uint32_t expected;
    };
    // Each component is shifted left by two into a field of eight bits: 63 << 2 is 0xFC, while 64
    // << 2 is 0x100 and spills into the next field. Masking the components to six bits would break
    // the last three cases.
    const Case cases[] = {
        {63, 63, 63, 0x00FCFCFC},
        {1, 2, 3, 0x0004080C},
        {0, 0, 64, 0x00000100},   // blue's top bit carries into green
        {0, 64, 0, 0x00010000},   // green's into red
        {255, 0, 0, 0x03FC0000},  // red's into bits 24..31
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> palette(768, 0);
        palette[3 * 7] = c.r;
        palette[3 * 7 + 1] = c.g;
        palette[3 * 7 + 2] = c.b;
        set_palette(palette.data());
        EXPECT_EQ(color_table[7], c.expected) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(color_table[6], 0u);
        // The palette just loaded is black at entry 9, so the colour read back can only come from
        // this call.
        set_palette_entry(9, c.r, c.g, c.b);
        EXPECT_EQ(color_table[9], c.expected);
    }
}

TEST(FadePaletteStep, ReachesTargetInExactlyAsManyStepsAsTheLargestGap)
{
    // The largest gap is 0 to 63, hence 63 calls. Byte 10 reaches its 30 at step 30 and must then
    // stay put, and byte 5 starts at its target and must not move.
    std::vector<uint8_t> current(768, 0), target(768, 63);
    target[5] = 0;
    target[10] = 30;
    for (int step = 1; step <= 63; ++step) {
        std::vector<uint8_t> before = current;
        fade_palette_step(current.data(), target.data());
        ASSERT_NE(before, current) << "step " << step;
        EXPECT_EQ(current[0], step);
        EXPECT_EQ(current[10], step < 30 ? step : 30);
        EXPECT_EQ(current[5], 0);
    }
    EXPECT_EQ(current, target);
    // One call more after arrival must change nothing: a component at its target may not
    // overshoot.
    std::vector<uint8_t> done = current;
    fade_palette_step(current.data(), target.data());
    EXPECT_EQ(current, done);

    // Downwards by one unit per call, too.
    fade_palette_step(target.data(), std::vector<uint8_t>(768, 0).data());
    EXPECT_EQ(target[0], 62);
    EXPECT_EQ(target[10], 29);
}

class BlitClipped : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Offset of each row's first byte in a 640-wide frame. The table is global, so it is set
        // before each test instead of relying on what ran earlier.
        for (int y = 0; y < 480; ++y)
            row_offsets[y] = 640 * y;
        frame.assign(640 * 480, 0xEE);
    }
    std::vector<uint8_t> frame;
};

// A copy that is off by one column differs by 1, and one off by a row by 3. In a 100x50 picture
// the values end at 99 + 147 = 246, so none wraps.
std::vector<uint8_t> numbered_picture(int width, int height)
{
    std::vector<uint8_t> picture(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture[y * width + x] = static_cast<uint8_t>(x + 3 * y);
    return picture;
}

TEST_F(BlitClipped, ClipsOnTheLeft)
{
    std::vector<uint8_t> picture = numbered_picture(100, 50);
    // Ten columns lie left of the clip area: picture column 10 lands in frame column 0 and column
    // 99 in 89, so column 90 keeps the fill. Rows 20 to 69 are written, hence the checks on 19 and
    // 70.
    blit_clipped(-10, 20, 100, 50, picture.data(), 0, 0, 640, 480, frame.data());
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 90; ++x)
            ASSERT_EQ(frame[(20 + y) * 640 + x], picture[y * 100 + x + 10]);
        ASSERT_EQ(frame[(20 + y) * 640 + 90], 0xEE);
    }
    EXPECT_EQ(frame[19 * 640], 0xEE);
    EXPECT_EQ(frame[70 * 640], 0xEE);
}

TEST_F(BlitClipped, CopiesNothingOutsideOrEndingAtTheClipEdge)
{
    std::vector<uint8_t> picture = numbered_picture(100, 50);
    std::vector<uint8_t> before = frame;
    // One call per edge: the right and bottom pictures start exactly on theirs, and the top one
    // ends ten rows above (-60 + 50 = -10).
    blit_clipped(-100, 10, 100, 50, picture.data(), 0, 0, 640, 480, frame.data());  // x + w == clip_x
    blit_clipped(640, 10, 100, 50, picture.data(), 0, 0, 640, 480, frame.data());
    blit_clipped(10, 480, 100, 50, picture.data(), 0, 0, 640, 480, frame.data());
    blit_clipped(10, -60, 100, 50, picture.data(), 0, 0, 640, 480, frame.data());
    EXPECT_EQ(frame, before);
}

TEST_F(BlitClipped, WidePictureIsCutAtTheRightEdgeAndIndexZeroIsCopied)
{
    // Source rows stay 700 bytes apart although only 640 are copied. The zeros must replace the
    // frame's 0xEE, which rules out treating index 0 as transparent.
    std::vector<uint8_t> picture(700 * 2, 0);
    picture[639] = 5;
    picture[640] = 6;
    blit_clipped(0, 0, 700, 2, picture.data(), 0, 0, 640, 480, frame.data());
    EXPECT_EQ(frame[0], 0);
    EXPECT_EQ(frame[639], 5);
    EXPECT_EQ(frame[640], 0);  // row 1 starts with picture row 1, not the cut-off column
    EXPECT_EQ(frame[2 * 640], 0xEE);
}

TEST(CopyBelowThreshold, PassesOnlyPixelsStrictlyBelowThresholdMinusBias)
{
    std::vector<uint8_t> destination(640 * 480, 7), source(640 * 480, 0), threshold(640 * 480, 0);
    source[0] = 10, threshold[0] = 11;    // passes at bias 0
    source[1] = 10, threshold[1] = 10;    // equal: never
    source[2] = 0, threshold[2] = 255;    // passes at bias 0..254, not 255
    source[3] = 200, threshold[3] = 100;  // above: never
    // The destination is kept between the calls while the bias falls. At 255 pixel 2 needs 0 < 255
    // - 255 and fails; at 254 it needs 0 < 1 and passes.
    copy_below_threshold(destination.data(), source.data(), threshold.data(), 255);
    EXPECT_EQ(destination, std::vector<uint8_t>(640 * 480, 7));
    copy_below_threshold(destination.data(), source.data(), threshold.data(), 254);
    EXPECT_EQ(destination[2], 0);
    EXPECT_EQ(destination[0], 7);
    copy_below_threshold(destination.data(), source.data(), threshold.data(), 0);
    EXPECT_EQ(destination[0], 10);
    EXPECT_EQ(destination[1], 7);
    EXPECT_EQ(destination[3], 7);
    EXPECT_EQ(destination[4], 7);  // source 0, threshold 0: not below
}

// The whole range of bias, against the comparison on 32-bit integers:
// the ends where all or none pass, negative biases, and the ends of int32.
TEST(CopyBelowThreshold, EveryBiasAgreesWithTheSignedComparison)
{
    std::vector<uint8_t> source(640 * 480), threshold(640 * 480), start(640 * 480);
    uint32_t seed = 3;
    for (size_t i = 0; i < source.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        source[i] = static_cast<uint8_t>(seed >> 8);
        threshold[i] = static_cast<uint8_t>(seed >> 16);
        start[i] = static_cast<uint8_t>(seed >> 24);
    }
    const int32_t biases[] = {INT32_MIN, -1000, -256, -255, -254, -1, 0, 1, 7, 128, 254, 255, 256, 1000, INT32_MAX};
    for (int32_t bias : biases) {
        std::vector<uint8_t> expected = start, actual = start;
        for (size_t i = 0; i < source.size(); ++i) {
            // 64 bits are needed because a threshold minus INT32_MIN does not fit in 32. At -256
            // even 255 < 0 + 256 holds, so everything passes; at -255 source 255 with threshold 0
            // fails.
            if (static_cast<int64_t>(source[i]) < static_cast<int64_t>(threshold[i]) - bias)
                expected[i] = source[i];
        }
        copy_below_threshold(actual.data(), source.data(), threshold.data(), bias);
        ASSERT_EQ(actual, expected) << "bias " << bias;
    }
}

}  // namespace
