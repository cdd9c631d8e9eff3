/*
 * Checks the arithmetic of the glyph tunnel one function at a time, without running the scene:
 * picture names, colour cycle, rotozoom, stretch to the frame and zoomed glyph drawing. Each
 * drawing test builds its source in memory, calls one function on a buffer with a known fill and
 * compares the pixels with a formula or literal values worked out here. Textures are 256x256,
 * frames 320x200 and glyphs 150x150, all one byte a pixel. The fixture fills the glyph row offsets
 * in the shared scene state before each of its tests.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "scenes/glyph_tunnel.h"

namespace {

class GlyphTunnel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Row j of a glyph starts at 150 * j. The last entry, 29850, fits 16 bits; entry 150 is
        // 22500, the first offset past the picture.
        for (int j = 0; j < 200; ++j)
            glyph_tunnel_state.glyph_row_offsets[j] = static_cast<uint16_t>(150 * j);
    }
};

TEST(GlyphTunnelNames, DecimalDigitsWithoutLeadingZeros)
{
    const std::pair<int, const char*> cases[] = {{0, "0GLYPH.GIF"}, {9, "9GLYPH.GIF"}, {10, "10GLYPH.GIF"},
                                                 {47, "47GLYPH.GIF"}};
    for (const auto& [j, expected] : cases) {
        char name[16];
        glyph_picture_name(j, name);
        EXPECT_STREQ(name, expected);
    }
}

// The low byte of the clock is taken as signed, reduced by a signed remainder of 16, and one is
// added. For 142 that is -114, then -2, then -1, stored as 255; 261 keeps only its low byte 5 and
// gives 6.
TEST(GlyphTunnelColour, CyclesOneToSixteenThenThroughTheNegativeRemainders)
{
    const std::pair<uint32_t, uint8_t> cases[] = {
        {0, 1},     {1, 2},     {15, 16},   {16, 1},    {127, 16}, {128, 1},  // -128 rem 16 = 0
        {129, 242},                                                           // -127 rem 16 = -15
        {130, 243}, {142, 255}, {143, 0},   {144, 1},   {255, 0},  {256 + 5, 6}, {0x12345 >> 4, 5},
    };
    for (const auto& [clock, colour] : cases)
        EXPECT_EQ(glyph_colour(clock), colour) << clock;
}

// A step along a row changes the value by 11 and a step down a column by 37, modulo 256, so a read
// one texel off gives a different byte.
std::vector<uint8_t> numbered_texture()
{
    std::vector<uint8_t> texture(65536);
    for (int i = 0; i < 65536; ++i)
        texture[i] = static_cast<uint8_t>((i >> 8) * 37 + (i & 255) * 11 + 1);
    return texture;
}

// Sample n (raster order) of the rotozoom from the closed form of its
// position; the texel read is the sum of its index and the previous one's,
// modulo 65535.
uint32_t sample_index(int32_t a, int32_t b, uint32_t row_change, int n)
{
    // The fixed 1 holds only for a row_change of 0x10001, which is what the callers here pass.
    if (n < 0)
        return 1;  // the high half of the first w: row_change >> 16
    int row = n / 256, pixel = n % 256;
    // One step packs two 8.8 coordinates: b in the high half for the texel row, a in the low half
    // for the column. A row_change of 0x10001 adds 1/256 texel to both for each row.
    uint64_t column_step = ((static_cast<uint64_t>(static_cast<uint32_t>(b)) << 16) | (static_cast<uint32_t>(a) & 0xFFFF)) +
                           static_cast<uint64_t>(row) * row_change;
    // The step between rows is the pixel step turned by a right angle: a goes to the high half and
    // -b to the low one.
    uint64_t row_step = (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 16) |
                        (static_cast<uint32_t>(-static_cast<int64_t>(b)) & 0xFFFF);
    // The first pixel of a row has already moved one step, hence pixel + 1. Cutting to 32 bits
    // wraps the texel row, while carries from the low half still run into the high half.
    uint32_t position = static_cast<uint32_t>(row * row_step + (pixel + 1) * column_step);
    // The whole part of each coordinate is its upper byte: position 0x02000300 is row 2, column 3,
    // index 515.
    return (position >> 24) << 8 | ((position >> 8) & 0xFF);
}

TEST_F(GlyphTunnel, RotozoomReadsTheSumOfTwoIndicesModulo65535)
{
    std::vector<uint8_t> texture = numbered_texture();
    struct Case {
        int32_t a, b;
    };
    const Case cases[] = {{0, 0}, {300, -200}, {-1024, 3}, {723, 723}, {-5, -1000}};
    for (const Case& c : cases) {
        std::vector<uint8_t> destination(65536, 0);
        rotozoom_texture(c.a, c.b, 0x10001, texture.data(), destination.data());
        // 61 shares no factor with 256, so the samples fall on every column over the whole picture
        // instead of repeating a few.
        for (int n = 0; n < 65536; n += 61) {
            uint32_t index = (sample_index(c.a, c.b, 0x10001, n - 1) + sample_index(c.a, c.b, 0x10001, n)) % 65535;
            ASSERT_EQ(destination[n], texture[index]) << c.a << "," << c.b << " sample " << n;
        }
        // The very first sample reads index 65536 + its own, mod 65535.
        EXPECT_EQ(destination[0], texture[(65536 + sample_index(c.a, c.b, 0x10001, 0)) % 65535]);
    }
}

TEST_F(GlyphTunnel, WithZeroStepsEachRowStepsByItsRowNumber)
{
    std::vector<uint8_t> texture(65536);
    for (int i = 0; i < 65536; ++i)
        texture[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    std::vector<uint8_t> destination(65536, 0);
    rotozoom_texture(0, 0, 0x10001, texture.data(), destination.data());
    // Row 0 stands on texel 0: the first sample reads (65536 + 0) mod 65535 = 1.
    EXPECT_EQ(destination[0], texture[1]);
    for (int n = 1; n < 256; ++n)
        ASSERT_EQ(destination[n], texture[0]);
    // Row 128: both coordinates grow by 128/256 texel a pixel, so pixel p
    // stands on texel ((p + 1) / 2) in both.
    for (int p = 2; p < 256; ++p) {
        // Equal row and column make the index t * 257. At p = 3 the texels are 2 and 1, and the
        // sum is 771; at p = 255 they are 128 and 127, and the sum 65535 wraps to texel 0.
        uint32_t t = (p + 1) / 2, previous = p / 2;
        ASSERT_EQ(destination[128 * 256 + p], texture[(t * 257 + previous * 257) % 65535]) << p;
    }
}

TEST_F(GlyphTunnel, StretchUsesTheSinglePrecisionFactors)
{
    // 1.28f = 10737418 / 2^23 and 0.8f = 13421773 / 2^24 exactly.
    auto source_row = [](int i) { return static_cast<int>(static_cast<int64_t>(i) * 10737418 >> 23); };
    auto source_column = [](int j) { return static_cast<int>(static_cast<int64_t>(j) * 13421773 >> 24); };
    // The exact product 25 * 1.28 is 32, but the single-precision factor is slightly smaller, so
    // truncation gives 31. Row 50 gives 63 for the same reason.
    EXPECT_EQ(source_row(25), 31);
    EXPECT_EQ(source_row(199), 254);
    EXPECT_EQ(source_column(319), 255);

    // Each texel holds its own row or column number, so a frame pixel directly names the source
    // line it was read from.
    std::vector<uint8_t> by_row(65536), by_column(65536);
    for (int i = 0; i < 65536; ++i) {
        by_row[i] = static_cast<uint8_t>(i >> 8);
        by_column[i] = static_cast<uint8_t>(i & 255);
    }
    std::vector<uint8_t> frame(64000, 0);
    stretch_to_frame(by_row.data(), frame.data());
    for (int i = 0; i < 200; ++i)
        for (int j = 0; j < 320; j += 7)
            ASSERT_EQ(frame[i * 320 + j], source_row(i)) << i;
    EXPECT_EQ(frame[25 * 320], 31);
    EXPECT_EQ(frame[50 * 320], 63);
    stretch_to_frame(by_column.data(), frame.data());
    for (int i = 0; i < 200; i += 9)
        for (int j = 0; j < 320; ++j)
            ASSERT_EQ(frame[i * 320 + j], source_column(j)) << j;
}

// Pixels of a frame that differ from its fill.
int count_changed(const std::vector<uint8_t>& frame, uint8_t fill)
{
    int changed = 0;
    for (uint8_t pixel : frame)
        changed += pixel != fill;
    return changed;
}

TEST_F(GlyphTunnel, SizeOneIsOnePixelAtTheCentre)
{
    std::vector<uint8_t> glyph(22500, 5);
    std::vector<uint8_t> frame(64000, 0xEE);
    draw_zoomed_glyph(glyph.data(), 1, 3, frame.data());
    EXPECT_EQ(count_changed(frame, 0xEE), 0);  // glyph byte 0 is not shape
    glyph[0] = 0;
    draw_zoomed_glyph(glyph.data(), 1, 3, frame.data());
    EXPECT_EQ(count_changed(frame, 0xEE), 1);
    // Size 1 puts the corner at (319 - 1) / 2 = 159 across and (199 - 1) / 2 = 99 down.
    EXPECT_EQ(frame[99 * 320 + 159], 3);
}

TEST_F(GlyphTunnel, Size256IsClippedToRows1To198)
{
    std::vector<uint8_t> glyph(22500, 0);
    std::vector<uint8_t> frame(64000, 0xEE);
    draw_zoomed_glyph(glyph.data(), 256, 7, frame.data());
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            // The corner is x = 63 / 2 = 31 and y = -57 / 2 = -28. The width of size + 1 pixels
            // ends at 287, while the rows are cut to 1 to 198.
            bool inside = y >= 1 && y <= 198 && x >= 31 && x <= 287;
            ASSERT_EQ(frame[y * 320 + x], inside ? 7 : 0xEE) << x << "," << y;
        }
}

TEST_F(GlyphTunnel, BytesPastThePictureAreTransparent)
{
    // Size 8 covers 9 rows and 9 columns; the last row reads glyph row 150,
    // which starts at offset 22500, past the picture: nothing is drawn there.
    std::vector<uint8_t> glyph(22500, 0);  // exactly the picture: a read past it is caught by ASan
    std::vector<uint8_t> frame(64000, 0xEE);
    draw_zoomed_glyph(glyph.data(), 8, 9, frame.data());
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            bool inside = y >= 95 && y <= 102 && x >= 155 && x <= 163;
            ASSERT_EQ(frame[y * 320 + x], inside ? 9 : 0xEE) << x << "," << y;
        }

    // Column 150 of a row is the next row's first byte (the flat address is kept).
    std::vector<uint8_t> one_dot(22500, 1);
    // A step is 18.75 glyph pixels, so the rows read are 0, 18, 37 and so on, never row 1. This
    // byte is reached only as column 150 of row 0, at the ninth pixel, x = 155 + 8.
    one_dot[150] = 0;  // row 1, column 0
    std::vector<uint8_t> frame2(64000, 0xEE);
    draw_zoomed_glyph(one_dot.data(), 8, 9, frame2.data());
    EXPECT_EQ(count_changed(frame2, 0xEE), 1);
    EXPECT_EQ(frame2[95 * 320 + 163], 9);
}

TEST_F(GlyphTunnel, EverySizeStaysInsideTheBorderAndThePicture)
{
    std::vector<uint8_t> glyph(22500);
    for (int i = 0; i < 22500; ++i)
        glyph[i] = static_cast<uint8_t>((i / 150 + i % 150) % 3);  // diagonal stripes
    for (int size = 1; size <= 256; ++size) {
        std::vector<uint8_t> frame(64000, 0xEE);
        draw_zoomed_glyph(glyph.data(), size, 4, frame.data());
        int x0 = (319 - size) / 2, y0 = (199 - size) / 2;
        // 9830400 is 150 in 16.16, so this is the glyph distance per screen pixel, rounded down:
        // 38400, about 0.59, at size 256.
        int step = 9830400 / size;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                uint8_t expected = 0xEE;
                if (y >= 1 && y <= 198 && x >= 1 && x <= 318 && y >= y0 && y < 199 - y0 && x >= x0 && x < 319 - x0) {
                    // 16.16 positions from the glyph's unclipped corner.
                    int64_t v = 1 + static_cast<int64_t>(y - y0) * step;
                    int64_t u = 1 + static_cast<int64_t>(x - x0) * step;
                    // A glyph that starts above row 1 is entered at -y0 steps on that row, without
                    // the added 1. At size 256, row 1 starts at 28 * 38400, which is glyph row 16.
                    // A y0 of 0 also comes here, so row 1 then reads glyph row 0.
                    if (y0 < 1)
                        v = static_cast<int64_t>(-step) * y0 + static_cast<int64_t>(y - 1) * step;
                    if (x0 < 1)
                        u = static_cast<int64_t>(-step) * x0 + static_cast<int64_t>(x - 1) * step;
                    int64_t offset = (v >> 16) * 150 + (u >> 16);
                    if (offset < 22500 && glyph[offset] == 0)
                        expected = 4;
                }
                ASSERT_EQ(frame[y * 320 + x], expected) << "size " << size << " at " << x << "," << y;
            }
    }
}

}  // namespace
