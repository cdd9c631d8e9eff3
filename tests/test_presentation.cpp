/*
 * Presents 8-bit indexed frames of 320x200 and 640x480 on a headless display of either size and
 * checks the pixels that reach its front buffer. Each test starts the display, fills entries of
 * the global color_table, presents through present_frame or present_hires_frame, and reads back
 * with shown_pixel or decode_row_to_rgb. Both present calls also take the fixture's true_color
 * buffer, where the colour look-ups leave their result. The last test uses that buffer to tell a
 * skipped look-up from a skipped conversion.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/headless_display.h"
#include "core/present.h"
#include "capture/capture.h"
#include "support_headless.h"

namespace {

// The front buffer's pixel (x, y) after the last flip, as 0x00RRGGBB (32-bit format).
uint32_t shown_pixel(int x, int y)
{
    int pitch = 0;
    const uint8_t* front = headless_front_buffer(&pitch);
    // The pitch is in bytes and comes from the display, so rows are stepped by it and not by 4
    // times the width.
    const uint8_t* p = front + static_cast<size_t>(y) * pitch + 4 * x;
    // Bytes 33 22 11 00 in memory give 0x00112233. The fourth byte counts too, so a pixel matches
    // only if its unused byte is 0.
    return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16 | p[3] << 24);
}

class Presentation : public ::testing::Test {
protected:
    // Large enough for a 640x480 frame. Every test gets a new fixture, so it starts out all zero,
    // which the unseen-frames test relies on.
    std::vector<uint32_t> true_color = std::vector<uint32_t>(640 * 480, 0);
};

// Doubling makes 640x400, which leaves 80 of the 480 rows: 40 above and 40 below. Source (x, y)
// lands at (2x, 40 + 2y), so (319, 199) fills columns 638 and 639 of rows 438 and 439.
TEST_F(Presentation, LowFrameOnHighDisplayIsDoubledIntoRows40To439)
{
    start_headless(640, 480);
    color_table[1] = 0x00112233;
    color_table[2] = 0x00FCFCFC;
    std::vector<uint8_t> frame(64000, 1);
    frame[0] = 2;            // (0, 0)
    frame[199 * 320 + 319] = 2;  // (319, 199)
    present_frame(frame.data(), true_color.data());

    for (int y : {0, 39, 440, 479})
        for (int x : {0, 320, 639})
            EXPECT_EQ(shown_pixel(x, y), 0u) << x << "," << y;  // the black bands
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
            EXPECT_EQ(shown_pixel(dx, 40 + dy), 0x00FCFCFCu);
            EXPECT_EQ(shown_pixel(638 + dx, 438 + dy), 0x00FCFCFCu);
        }
    // The neighbours right of and below the first block have the other colour, so the block is
    // exactly two pixels wide and high.
    EXPECT_EQ(shown_pixel(2, 40), 0x00112233u);
    EXPECT_EQ(shown_pixel(0, 42), 0x00112233u);
    EXPECT_EQ(headless_flip_count(), 1u);
}

TEST_F(Presentation, LowFrameOnLowDisplayIsLookedUpOneToOne)
{
    start_headless(320, 200);
    for (int i = 0; i < 256; ++i)
        color_table[i] = static_cast<uint32_t>(i) * 0x010101u;
    std::vector<uint8_t> frame(64000);
    // 7 is odd, so 256 pixels in a row hold 256 different indices; a look-up shifted by a pixel
    // shows at once.
    for (int i = 0; i < 64000; ++i)
        frame[i] = static_cast<uint8_t>(i * 7);
    present_frame(frame.data(), true_color.data());
    for (int i : {0, 1, 319, 320, 31999, 63999})
        EXPECT_EQ(shown_pixel(i % 320, i / 320), color_table[frame[i]]) << i;
}

// Display pixel (x, y) is the mean of the 2x2 block at source (2x, 40 + 2y). In the checkerboard
// each block holds two 0xFC and two 0, so a byte is (2 x 0xFC) >> 2 = 0x7E.
TEST_F(Presentation, HighFrameOnLowDisplayAveragesRows40To439)
{
    start_headless(320, 200);
    color_table[0] = 0x00000000;
    color_table[1] = 0x00FCFCFC;
    color_table[2] = 0x00FF0000;
    std::vector<uint8_t> frame(640 * 480, 2);  // bright red everywhere outside
    for (int y = 40; y < 440; ++y)
        for (int x = 0; x < 640; ++x)
            frame[y * 640 + x] = static_cast<uint8_t>((x + y) & 1);  // checkerboard of 0 and 1
    // Makes the whole block behind display pixel (0, 0) red, so its mean is the pure colour.
    frame[40 * 640 + 0] = 2;
    frame[40 * 640 + 1] = 2;
    frame[41 * 640 + 0] = 2;
    frame[41 * 640 + 1] = 2;
    present_hires_frame(frame.data(), true_color.data());
    EXPECT_EQ(shown_pixel(1, 0), 0x007E7E7Eu);
    EXPECT_EQ(shown_pixel(319, 199), 0x007E7E7Eu);
    EXPECT_EQ(shown_pixel(0, 0), 0x00FF0000u);  // the red rows 0..39 are not shown
    // Per-byte sums that do not divide by 4 are cut: (0xFC + 3 x 0) >> 2 = 0x3F.
    frame[42 * 640 + 2] = 1;
    // Rows 42 and 43, columns 2 and 3 are the block of display pixel (1, 1).
    frame[42 * 640 + 3] = 0;
    frame[43 * 640 + 2] = 0;
    frame[43 * 640 + 3] = 0;
    present_hires_frame(frame.data(), true_color.data());
    EXPECT_EQ(shown_pixel(1, 1), 0x003F3F3Fu);
}

TEST_F(Presentation, HighFrameOnHighDisplayIsLookedUpOneToOne)
{
    start_headless(640, 480);
    color_table[9] = 0x00ABCDEF;
    std::vector<uint8_t> frame(640 * 480, 0);
    frame[479 * 640 + 639] = 9;
    present_hires_frame(frame.data(), true_color.data());
    EXPECT_EQ(shown_pixel(639, 479), 0x00ABCDEFu);
    EXPECT_EQ(shown_pixel(638, 479), 0u);
}

TEST_F(Presentation, EveryFormatShowsTheSameColours)
{
    const DisplayPixelFormat formats[] = {DisplayPixelFormat::rgb32, DisplayPixelFormat::rgb32_swapped,
                                          DisplayPixelFormat::rgb24, DisplayPixelFormat::rgb24_swapped,
                                          DisplayPixelFormat::rgb565, DisplayPixelFormat::rgb565_swapped};
    for (DisplayPixelFormat format : formats) {
        // Reopens the display for each format, so the front buffer and its pitch are fetched anew
        // below.
        start_headless(320, 200, format);
        ASSERT_NE(row_converter, nullptr);
        // Red and blue differ, so exchanging them in one of the swapped formats would fail the
        // test.
        color_table[3] = 0x00F80400;  // exact in 565: R 0xF8, G 0x04, B 0
        std::vector<uint8_t> frame(64000, 0);
        frame[5 * 320 + 7] = 3;
        present_frame(frame.data(), true_color.data());
        int pitch = 0;
        const uint8_t* front = headless_front_buffer(&pitch);
        PixelFormatInfo info = pixel_format_info(format);
        uint8_t rgb[320 * 3];
        decode_row_to_rgb(front + 5 * pitch, info, 320, rgb);
        // 565 keeps the top 5 bits of red, which decode back to 0xFF.
        EXPECT_EQ(rgb[7 * 3], info.bits == 16 ? 0xFF : 0xF8) << static_cast<int>(format);
        EXPECT_EQ(rgb[7 * 3 + 1], 0x04) << static_cast<int>(format);
        EXPECT_EQ(rgb[7 * 3 + 2], 0) << static_cast<int>(format);
        EXPECT_EQ(rgb[6 * 3], 0) << static_cast<int>(format);
    }
}

// A headless run that only plays: the frames go unseen, so neither the
// colour look-ups nor the row conversion run, while the flips and the
// clock go on as before. Asking to see them again brings both back.
TEST_F(Presentation, UnseenFramesAreNeitherLookedUpNorConvertedButStillFlipped)
{
    start_headless(640, 480);
    color_table[1] = 0x00112233;
    std::vector<uint8_t> low(64000, 1), high(640 * 480, 1);
    headless_skip_unseen_frames(true);
    ASSERT_FALSE(platform_display_frame_seen());
    uint32_t before = platform_clock_peek();
    present_frame(low.data(), true_color.data());
    present_hires_frame(high.data(), true_color.data());
    EXPECT_EQ(headless_flip_count(), 2u);
    EXPECT_GT(platform_clock_peek(), before);  // each flip waited for a refresh
    EXPECT_EQ(true_color, std::vector<uint32_t>(640 * 480, 0));
    // Row 240 lies inside the doubled picture's rows 40 to 439 as well as in the high frame, so
    // either frame would have shown here.
    EXPECT_EQ(shown_pixel(320, 240), 0u);

    headless_skip_unseen_frames(false);
    ASSERT_TRUE(platform_display_frame_seen());
    present_hires_frame(high.data(), true_color.data());
    EXPECT_EQ(true_color[0], 0x00112233u);
    EXPECT_EQ(shown_pixel(320, 240), 0x00112233u);
    EXPECT_EQ(shown_pixel(639, 479), 0x00112233u);
}

}  // namespace
