/*
 * Checks the rotating texture effect stage by stage: the light table, the colour ramps, the
 * rotozoom, the shading and the counters that give each frame its values. The rotozoom writes a
 * 320x200 height frame, and the shading turns differences between its neighbouring pixels into
 * light indices. The tests recompute those results by simpler formulas, or compare them with fixed
 * numbers. The light table and the colour table are shared global state, so the table must be
 * built before anything is shaded.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/state.h"
#include "scenes/rotating_texture.h"

namespace {

// Neighbouring texels differ by 11 and rows by 37, modulo 256. Both are odd, so no value repeats
// within a row or a column, and a read that is off by one texel shows up.
std::vector<uint8_t> numbered_texture()
{
    std::vector<uint8_t> texture(65536);
    for (int i = 0; i < 65536; ++i)
        texture[i] = static_cast<uint8_t>((i >> 8) * 37 + (i & 255) * 11 + 1);
    return texture;
}

// The light table is built anew for each test. A failed build ends SetUp with a fatal assertion,
// so googletest skips the test body instead of letting it read a missing table.
class RotatingTexture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(build_light_table()); }
    void TearDown() override { release_rotating_texture(); }
};

TEST_F(RotatingTexture, LightTableEntries)
{
    struct Case {
        int row, column;
        uint8_t value;
    };
    // An entry is row * column >> 6, capped at 255: 8 * 8 = 64 gives 1, 1 * 63 still gives 0, and
    // 128 * 128 gives 256, which the cap brings to 255.
    const Case cases[] = {{0, 0, 0}, {8, 8, 1}, {1, 63, 0}, {1, 64, 1}, {64, 64, 64},
                          {127, 128, 254}, {128, 128, 255}, {255, 255, 255}, {128, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(rotating_texture_state.light_table[c.row * 256 + c.column], c.value) << c.row << "," << c.column;
}

TEST_F(RotatingTexture, ColourRampSampleEntries)
{
    struct Case {
        int ramp, index;
        uint8_t r, g, b;
    };
    const Case cases[] = {
        {1, 0, 21, 21, 0},  {1, 128, 26, 26, 0},  {1, 255, 61, 61, 0},
        {2, 0, 11, 1, 30},  {2, 128, 16, 6, 30},  {2, 255, 51, 41, 30},
        {3, 0, 20, 11, 21}, {3, 128, 20, 16, 26}, {3, 255, 20, 51, 61},
    };
    for (const Case& c : cases) {
        set_color_ramp(c.ramp);
        // Components are 6-bit values, and one shift by 2 scales all three to 8 bits. None exceeds
        // 63, so no bits spill into the next component: 61 becomes 244.
        uint32_t expected = (static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b) << 2;
        EXPECT_EQ(color_table[c.index], expected) << "ramp " << c.ramp << " index " << c.index;
    }
}

// The texel of pixel (x, y) from the closed form of the packed position:
// row y starts at y row steps, pair j is j + 1 column steps further on.
uint8_t expected_rotozoom(int32_t step_x, int32_t step_y, int32_t offset, const std::vector<uint8_t>& texture,
                          int x, int y)
{
    // The upper 16 bits hold the texture row and the lower 16 the column, each with 8 fraction
    // bits. A negative step x is cut to its low 16 bits, and carries out of the column half run on
    // into the row half.
    uint64_t column_step = (static_cast<uint64_t>(static_cast<uint32_t>(step_y)) << 16) +
                           (static_cast<uint32_t>(step_x) & 0xFFFF);
    // This is the column step turned by a quarter: (step x, step y) becomes (-step y, step x).
    uint64_t row_step = (static_cast<uint64_t>(static_cast<uint32_t>(step_x)) << 16) +
                        (static_cast<uint32_t>(-static_cast<int64_t>(step_y)) & 0xFFFF);
    // Cutting to 32 bits wraps the position around the texture. Integer division gives both pixels
    // of a pair the same position.
    uint32_t position = static_cast<uint32_t>(y * row_step + (x / 2 + 1) * column_step);
    // Takes the whole parts and drops the fractions: position 0x01000100 is row 1, column 1, so k
    // = 257.
    uint32_t k = (position >> 24) * 256 + ((position >> 8) & 0xFF);
    // The odd pixel of a pair shows the next texel. The mask wraps the sum, so texel 65535 is
    // followed by texel 0.
    return texture[(k + offset + (x & 1)) & 0xFFFF];
}

TEST_F(RotatingTexture, RotozoomMatchesTheClosedFormOfThePackedPosition)
{
    std::vector<uint8_t> texture = numbered_texture();
    struct Case {
        int32_t step_x, step_y, offset;
    };
    // The steps cover zero, both signs, and sizes below and above one texel (256).
    const Case cases[] = {{256, 0, 0}, {4, -252, 1}, {-300, 77, 2}, {1032, 7, 0}, {-1280, -1280, 1}, {0, 255, 2}};
    for (const Case& c : cases) {
        std::vector<uint8_t> destination(64000, 0);
        draw_rotozoom(c.step_x, c.step_y, c.offset, texture.data(), destination.data());
        // 53 shares no factor with 320, so the samples reach every column, both even and odd,
        // without checking all 64000 pixels.
        for (int i = 0; i < 64000; i += 53)
            ASSERT_EQ(destination[i], expected_rotozoom(c.step_x, c.step_y, c.offset, texture, i % 320, i / 320))
                << c.step_x << "," << c.step_y << " pixel " << i % 320 << "," << i / 320;
    }
}

TEST_F(RotatingTexture, StepOneTexelAlongTheRowShowsPairsOfNeighbours)
{
    // step x = 256 is one texel per pair: row 0 shows texels 1,2, 2,3, 3,4, ...
    std::vector<uint8_t> texture(65536);
    for (int i = 0; i < 65536; ++i)
        texture[i] = static_cast<uint8_t>(i);
    std::vector<uint8_t> destination(64000, 0);
    draw_rotozoom(256, 0, 0, texture.data(), destination.data());
    for (int j = 0; j < 8; ++j) {
        EXPECT_EQ(destination[2 * j], j + 1);
        EXPECT_EQ(destination[2 * j + 1], j + 2);
    }
    // Row 1 moves by (-step y, step x) / 256 = one texel row down: +256.
    EXPECT_EQ(destination[320], 1);
    // Row 1, pair 1 reads texel 256 + 2 = 258, which holds 258 & 255 = 2.
    EXPECT_EQ(destination[320 + 2], 2);
    EXPECT_EQ(texture[256 + 1], 1);
}

TEST_F(RotatingTexture, ZeroZoomGivesThePureLightFalloff)
{
    // Zoom 0: every pair shows texels offset and offset + 1, so every slope is 0.
    std::vector<uint8_t> texture = numbered_texture();
    std::vector<uint8_t> height(64000, 0);
    draw_rotozoom(0, 0, 2, texture.data(), height.data());
    // Pixels two apart have the same parity and so the same height, which makes the slope between
    // left and right neighbours 0.
    for (int i = 0; i < 64000; i += 2) {
        ASSERT_EQ(height[i], texture[2]);
        ASSERT_EQ(height[i + 1], texture[3]);
    }
    // The fill value makes pixels that the shading fails to write stand out.
    std::vector<uint8_t> frame(64000, 0xEE);
    const int32_t light_x = 161 + 40, light_y = 101 + 50;
    shade_height_frame(light_x, light_y, height.data(), frame.data());
    for (int y = 1; y <= 198; ++y)
        for (int x = 1; x <= 318; ++x) {
            // With no slope, brightness depends on distance alone. At x = 100, y = 151, nx = 128 -
            // 100 = 28 and ny = 128, giving 28 * 128 >> 6 = 56.
            int nx = std::max(0, 128 - std::abs(x + 1 - light_x));
            int ny = std::max(0, 128 - std::abs(light_y - y));
            ASSERT_EQ(frame[y * 320 + x], std::min((nx * ny) >> 6, 255)) << x << "," << y;
        }
}

TEST_F(RotatingTexture, ShadeMatchesTheLightTableForLightsFarAndNear)
{
    // Every slope from -255 to 255 occurs; lights just inside and outside
    // the reach of the row's ends, and far beyond it either way.
    std::vector<uint8_t> height(64000);
    for (int i = 0; i < 64000; ++i)
        height[i] = static_cast<uint8_t>((i * 37) ^ (i / 320 * 91) ^ (i % 7 == 0 ? 255 : 0));
    const int32_t light_xs[] = {INT32_MIN, -100000, -401, -400, -399, -130, 0,     160,
                                319,       447,     719,  720,  721,  5000, INT32_MAX};
    // From -200 every row is out of reach, from 100 every shaded row is within it, and from 250
    // only rows 123 and below are lit.
    const int32_t light_ys[] = {-200, 100, 250};
    for (int32_t light_x : light_xs)
        for (int32_t light_y : light_ys) {
            std::vector<uint8_t> frame(64000, 0xEE);
            shade_height_frame(light_x, light_y, height.data(), frame.data());
            for (int y = 1; y <= 198; ++y)
                for (int x = 1; x <= 318; ++x) {
                    int i = y * 320 + x;
                    // The sum is done in 64 bits because x + 1 - light_x overflows 32 bits when
                    // the light is at INT32_MIN.
                    int64_t across = int64_t{height[i + 1]} - height[i - 1] - (int64_t{x} + 1 - light_x);
                    int64_t vertical = int64_t{light_y} - y;
                    // The distance is capped at 128 before narrowing to int, which keeps nx
                    // between 0 and 128 and the table index in range.
                    int nx = static_cast<int>(128 - std::min<int64_t>(across < 0 ? -across : across, 128));
                    int ny = static_cast<int>(128 - std::min<int64_t>(vertical < 0 ? -vertical : vertical, 128));
                    ASSERT_EQ(frame[i], rotating_texture_state.light_table[ny * 256 + nx])
                        << light_x << " " << light_y << ": " << x << "," << y;
                }
        }
}

TEST_F(RotatingTexture, ShadeUsesTheSlopeAndLeavesTheBorder)
{
    std::vector<uint8_t> height(64000);
    // Adjacent heights differ by 13 modulo 256, so the slope across two pixels is 26, or -230
    // where the byte wraps.
    for (int i = 0; i < 64000; ++i)
        height[i] = static_cast<uint8_t>(i * 13 + (i / 320) * 7);
    std::vector<uint8_t> frame(64000, 0xEE);
    const int32_t light_x = 150, light_y = 60;
    shade_height_frame(light_x, light_y, height.data(), frame.data());
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            int i = y * 320 + x;
            if (x == 0 || x == 319 || y == 0 || y == 199) {
                ASSERT_EQ(frame[i], 0xEE) << x << "," << y;
                continue;
            }
            int slope = height[i + 1] - height[i - 1];
            // The slope shifts the apparent distance to the light: at x = 149 the offset is 0, so
            // a slope of 26 gives nx = 102, and on row 60 the index is 102 * 128 >> 6 = 204.
            int nx = std::max(0, 128 - std::abs(slope - (x + 1 - light_x)));
            int ny = std::max(0, 128 - std::abs(light_y - y));
            ASSERT_EQ(frame[i], std::min((nx * ny) >> 6, 255)) << x << "," << y;
        }
    // 128 or more rows from the light, a row is index 0 throughout.
    shade_height_frame(light_x, -128 + 1, height.data(), frame.data());
    // Row 1 is 1 + 127 = 128 rows from this light, so ny is 0 and the values from the first call
    // must be overwritten with 0.
    for (int x = 1; x <= 318; ++x)
        EXPECT_EQ(frame[320 + x], 0);
}

TEST(RotatingTextureFrame, ValuesFromTheCounters)
{
    struct Case {
        int32_t phase;
        RotatingTextureCounters before;
        RotatingTextureFrame expected;
        RotatingTextureCounters after;
    };
    // Before and after differ by 3, 4, 1 and 2 in phase 1, and by 2, 3, 1 and 1 in phase 2. In the
    // last case 510 + 3 = 513 wraps to 1 and 1022 + 4 = 1026 wraps to 2.
    const Case cases[] = {
        // 256 cos 0 = 256; theta = 256 K is just short of pi, so 256 cos theta + 3
        // = -252.99999 truncates to -252.
        {1, {0, 0, 0, 0}, {256, 256, 40, 50, 4, -252}, {3, 4, 1, 2}},
        // 256 cos(256 K) = -255.99999 truncates to -255, which ANDs to 257, not -255.
        {1, {256, 0, 0, 0}, {257, 256, 40, 50, 0, 3}, {259, 4, 1, 2}},
        {2, {256, 0, 0, 0}, {257, 256, 40, 50, -3, -255}, {258, 3, 1, 1}},
        // q runs to 1023 in the first phase, to 511 in the second.
        {1, {100, 700, 300, 400}, {407, -342, 10, 6, 1032, 7}, {103, 704, 301, 402}},
        {2, {100, 300, 300, 400}, {407, -984, -27, 6, 945, -274}, {102, 303, 301, 401}},
        {1, {510, 1022, 511, 511}, {252, 237, 39, 49, 13, -235}, {1, 2, 0, 1}},  // the counters wrap by AND
    };
    for (const Case& c : cases) {
        // The call advances the counters in place, so it works on a copy of the constant case.
        RotatingTextureCounters counters = c.before;
        RotatingTextureFrame f = next_rotating_texture_frame(&counters, c.phase);
        EXPECT_EQ(counters.p, c.after.p);
        EXPECT_EQ(counters.q, c.after.q);
        EXPECT_EQ(counters.r, c.after.r);
        EXPECT_EQ(counters.s, c.after.s);
        EXPECT_EQ(f.angle_index, c.expected.angle_index) << "p " << c.before.p;
        EXPECT_EQ(f.zoom, c.expected.zoom) << "p " << c.before.p;
        EXPECT_EQ(f.light_dx, c.expected.light_dx) << "p " << c.before.p;
        EXPECT_EQ(f.light_dy, c.expected.light_dy) << "p " << c.before.p;
        EXPECT_EQ(f.step_x, c.expected.step_x) << "p " << c.before.p;
        EXPECT_EQ(f.step_y, c.expected.step_y) << "p " << c.before.p;
    }
}

}  // namespace
