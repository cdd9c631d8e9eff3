#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "render3d/fillers.h"
#include "support_render3d.h"

namespace {

struct Corner {
    int32_t x, y, u, v, depth;
};

constexpr int32_t texels = 65536;  // one texel in 16.16

class Fillers : public ::testing::Test {
protected:
    void SetUp() override
    {
        set_filler_frame(5, 315, 5, 195);
        frame.assign(64000, 0);
        depths.assign(64000, 0);
        uniform = make_texture([](int, int) { return 7; });
        // Texel (c, r) holds c + r: shows which texel each pixel took.
        ramp = make_texture([](int c, int r) { return c + r; });
    }

    void set_corners(const Corner (&corners)[3])
    {
        for (int k = 0; k < 3; ++k)
            filler_vertices[k] = FillerVertex{corners[k].x, corners[k].y, corners[k].u, corners[k].v,
                                              corners[k].depth};
    }
    void fill(const Corner (&corners)[3], const std::vector<uint8_t>& texture)
    {
        set_corners(corners);
        fill_textured(texture.data(), frame.data());
    }
    void fill_depth(const Corner (&corners)[3], const std::vector<uint8_t>& texture)
    {
        set_corners(corners);
        fill_textured_depth(texture.data(), frame.data(), depths.data());
    }

    uint8_t pixel(int x, int y) const { return frame[y * 320 + x]; }
    // Columns drawn (non-zero) on row y, as [first, last]; {-1, -1} if none.
    std::pair<int, int> row_span(int y) const
    {
        int first = -1, last = -1;
        for (int x = 0; x < 320; ++x)
            if (pixel(x, y)) {
                if (first < 0)
                    first = x;
                last = x;
            }
        return {first, last};
    }
    int drawn() const { return static_cast<int>(64000 - std::count(frame.begin(), frame.end(), 0)); }

    std::vector<uint8_t> frame, uniform, ramp;
    std::vector<int32_t> depths;
};

TEST_F(Fillers, FlatTopTriangleRowByRow)
{
    // Top (10,10) and (30,10), bottom (10,30). Edges start at x * 65535, so
    // the left side sits on column 9 and the right end steps in one column
    // per row from 29 (exclusive); row 30 is never drawn.
    fill({{10, 10, 0, 0, 0}, {30, 10, 0, 0, 0}, {10, 30, 0, 0, 0}}, uniform);
    for (int y = 10; y < 30; ++y) {
        auto span = row_span(y);
        EXPECT_EQ(span.first, 9) << "row " << y;
        EXPECT_EQ(span.second, 28 - (y - 10)) << "row " << y;
    }
    EXPECT_EQ(row_span(30).first, -1);
    EXPECT_EQ(row_span(9).first, -1);
    EXPECT_EQ(drawn(), 20 * 21 / 2);
}

TEST_F(Fillers, ASingleTopVertexDrawsNothingOnItsOwnRow)
{
    fill({{20, 10, 0, 0, 0}, {10, 20, 0, 0, 0}, {30, 20, 0, 0, 0}}, uniform);
    EXPECT_EQ(row_span(10).first, -1);
    EXPECT_NE(row_span(11).first, -1);
    EXPECT_NE(row_span(19).first, -1);
    EXPECT_EQ(row_span(20).first, -1);  // the bottom row
}

TEST_F(Fillers, DegenerateTrianglesDrawNothing)
{
    const Corner cases[][3] = {
        {{10, 50, 0, 0, 0}, {40, 50, 0, 0, 0}, {90, 50, 0, 0, 0}},  // one row
        {{10, 10, 0, 0, 0}, {20, 20, 0, 0, 0}, {30, 30, 0, 0, 0}},  // collinear, W = 0
        {{10, 10, 0, 0, 0}, {11, 11, 0, 0, 0}, {13, 13, 0, 0, 0}},  // collinear, truncated t
        {{400, 10, 0, 0, 0}, {500, 20, 0, 0, 0}, {316, 90, 0, 0, 0}},  // all right of x_max
        {{-40, 10, 0, 0, 0}, {4, 20, 0, 0, 0}, {0, 90, 0, 0, 0}},      // all left of x_min
        {{10, 195, 0, 0, 0}, {60, 230, 0, 0, 0}, {90, 300, 0, 0, 0}},  // top on y_max
        {{10, -40, 0, 0, 0}, {60, 0, 0, 0, 0}, {90, 5, 0, 0, 0}},      // bottom on y_min
    };
    for (const auto& corners : cases) {
        frame.assign(64000, 0);
        fill(corners, uniform);
        EXPECT_EQ(drawn(), 0) << corners[0].x << "," << corners[0].y;
    }
}

TEST_F(Fillers, VertexOrderDoesNotMatter)
{
    const Corner a{40, 20, 0, 0, 0}, b{200, 60, 50 * texels, 0, 0}, c{90, 170, 0, 80 * texels, 0};
    fill({a, b, c}, ramp);
    std::vector<uint8_t> reference = frame;
    const Corner orders[][3] = {{a, c, b}, {b, a, c}, {b, c, a}, {c, a, b}, {c, b, a}};
    for (const auto& order : orders) {
        frame.assign(64000, 0);
        fill(order, ramp);
        EXPECT_EQ(frame, reference);
    }
}

TEST_F(Fillers, SubPixelCorrectionGivesEachColumnItsOwnTexel)
{
    // u runs one texel per column from u = 10 at column 10. The corrected
    // span start gives column c texel c; the depth filler starts at the
    // edge's own value, one texel on.
    const Corner corners[3] = {{10, 10, 10 * texels, 0, 100}, {110, 10, 110 * texels, 0, 100},
                               {10, 110, 10 * texels, 0, 100}};
    fill(corners, ramp);
    for (int x = 9; x < 109; ++x)
        EXPECT_EQ(pixel(x, 10), x) << x;
    frame.assign(64000, 0);
    fill_depth(corners, ramp);
    for (int x = 9; x < 109; ++x)
        EXPECT_EQ(pixel(x, 10), x + 1) << x;
}

TEST_F(Fillers, TextureCoordinatesWrapAt256Texels)
{
    const int32_t half = texels / 2;
    fill({{20, 20, 256 * texels + half, 3 * texels, 0}, {60, 20, 256 * texels + half, 3 * texels, 0},
          {20, 60, 256 * texels + half, 3 * texels, 0}},
         ramp);
    EXPECT_EQ(pixel(30, 30), 3);  // u 256.5 samples column 0 (of row 3)
    fill({{20, 20, 255 * texels + half, -1 * texels, 0}, {60, 20, 255 * texels + half, -1 * texels, 0},
          {20, 60, 255 * texels + half, -1 * texels, 0}},
         ramp);
    EXPECT_EQ(pixel(30, 30), static_cast<uint8_t>(255 + 255));  // column 255, row -1 = 255
}

TEST_F(Fillers, ALeftVertexOnXMinWritesTheColumnBeforeIt)
{
    // Every vertex inside the bounds: no clipping, and the left end at the
    // vertex's row starts at x_min - 1. Intended.
    fill({{5, 50, 0, 0, 0}, {40, 20, 0, 0, 0}, {40, 80, 0, 0, 0}}, uniform);
    EXPECT_EQ(pixel(4, 50), 7);
    EXPECT_EQ(pixel(3, 50), 0);
}

// Triangles that the window of the clipping test cuts. The first ones lie
// inside the whole frame, so their reference takes the loop without any
// clipping; the last ones reach far outside it.
const Corner crossing[][3] = {
    {{10, 3, 0, 0, 9000}, {300, 60, 90 * texels, 20 * texels, 3000}, {60, 198, 10 * texels, 150 * texels, 100}},
    {{300, 2, 7 * texels, 0, 500}, {318, 120, 0, 60 * texels, 700}, {150, 198, 200 * texels, 9 * texels, 900}},
    {{2, 100, 0, 0, 1000}, {318, 90, 300 * texels, 0, 1000}, {160, 199, 0, 255 * texels, 5000}},
    {{100, 1, 3 * texels, 4 * texels, 40}, {130, 199, 50 * texels, 90 * texels, 80}, {20, 60, 0, 0, 60}},
    {{30, 15, 0, 0, 10}, {60, 40, 30 * texels, 0, 10}, {45, 30, 0, 30 * texels, 10}},
    {{-30, -20, 0, 0, 9000}, {200, 40, 90 * texels, 20 * texels, 3000}, {60, 250, 10 * texels, 150 * texels, 100}},
    {{-400, 100, 0, 0, 1000}, {700, 90, 300 * texels, 0, 1000}, {160, 260, 0, 255 * texels, 5000}},
    {{100, -3000, 3 * texels, 4 * texels, 40}, {130, 4000, 50 * texels, 90 * texels, 80}, {20, 60, 0, 0, 60}},
};

TEST_F(Fillers, ClippedRowsAndColumnsMatchTheUnclippedPicture)
{
    for (bool depth_test : {false, true}) {
        for (const auto& corners : crossing) {
            // The whole frame as the reference...
            set_filler_frame(1, 320, 0, 200);
            frame.assign(64000, 0);
            depths.assign(64000, 0);
            depth_test ? fill_depth(corners, ramp) : fill(corners, ramp);
            std::vector<uint8_t> reference = frame;
            // ...then a smaller window, which no vertex touches.
            set_filler_frame(37, 251, 23, 171);
            frame.assign(64000, 0);
            depths.assign(64000, 0);
            depth_test ? fill_depth(corners, ramp) : fill(corners, ramp);
            int inside = 0;
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 320; ++x) {
                    bool in_window = x >= 37 && x < 251 && y >= 23 && y < 171;
                    uint8_t expected = in_window ? reference[y * 320 + x] : 0;
                    ASSERT_EQ(pixel(x, y), expected) << "pixel " << x << "," << y << " depth " << depth_test;
                    inside += in_window && expected != 0;
                }
            EXPECT_GT(inside, 0);
        }
    }
}

TEST_F(Fillers, DepthTestKeepsThePixelOnATie)
{
    const Corner corners[3] = {{20, 20, 0, 0, 100}, {80, 20, 0, 0, 100}, {20, 80, 0, 0, 100}};
    frame.assign(64000, 3);
    depths.assign(64000, 100);
    depths[30 * 320 + 30] = 99;
    fill_depth(corners, uniform);
    EXPECT_EQ(pixel(30, 30), 7);
    EXPECT_EQ(depths[30 * 320 + 30], 100);
    EXPECT_EQ(pixel(31, 30), 3);  // equal depth: old pixel kept
    EXPECT_EQ(std::count(frame.begin(), frame.end(), 7), 1);
}

TEST_F(Fillers, DepthTestRecordsTheNearestAndSkipsNonPositiveDepths)
{
    const auto nine = make_texture([](int, int) { return 9; });
    fill_depth({{20, 20, 0, 0, 0}, {80, 20, 0, 0, 0}, {20, 80, 0, 0, 0}}, uniform);
    fill_depth({{20, 20, 0, 0, -5}, {80, 20, 0, 0, -5}, {20, 80, 0, 0, -5}}, uniform);
    EXPECT_EQ(drawn(), 0);  // a cleared buffer takes only positive depths
    // Depth rising to the right by 64 per column: each pixel records its own.
    const Corner rising[3] = {{20, 20, 0, 0, 1000}, {120, 20, 0, 0, 1000 + 100 * 64}, {20, 120, 0, 0, 1000}};
    fill_depth(rising, uniform);
    for (int x = 20; x < 100; ++x)
        EXPECT_EQ(depths[30 * 320 + x] - depths[30 * 320 + x - 1], 64) << x;
    const int covered = drawn();
    // A farther triangle over it draws nothing; a nearer one everywhere.
    fill_depth({{20, 20, 0, 0, 900}, {120, 20, 0, 0, 900}, {20, 120, 0, 0, 900}}, nine);
    EXPECT_EQ(std::count(frame.begin(), frame.end(), 9), 0);
    fill_depth({{20, 20, 0, 0, 99999}, {120, 20, 0, 0, 99999}, {20, 120, 0, 0, 99999}}, nine);
    EXPECT_EQ(std::count(frame.begin(), frame.end(), 9), covered);
    EXPECT_EQ(depths[30 * 320 + 50], 99999);
}

}  // namespace
