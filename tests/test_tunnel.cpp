/*
 * Checks the tunnel's tables, drawing and parameter steps against formulas written out here and
 * against values worked by hand. The expected_ helpers each recompute one table entry, and
 * expected_pixel chains them in drawing order: distance and angle, then the wobble, then the
 * texture lookup. Tests on the TunnelTables fixture share the global tunnel_state, whose tables
 * must be built before a test reads them or calls render_tunnel. The test of step_tunnel works on
 * the parameters alone and builds no tables.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "scenes/tunnel.h"

namespace {

// The tunnel's distance, angle and wave formulas evaluated directly, without
// the tables build_tunnel_tables fills.
int32_t expected_distance(int column, int row)
{
    int x = column - 160, y = row - 100;
    // 3 * x * x / 4 is an integer division, cut before the root is taken: x = 1 adds 0, and x = 2
    // adds 3, whose root 1.73 becomes 1. The weight below 1 on x makes the rings ellipses wider
    // than they are high.
    return static_cast<int32_t>(std::sqrt(static_cast<double>(y * y + 3 * x * x / 4)));
}

// Takes atan of a quotient, not atan2, so the result stays within -128 to 128 and repeats on the
// opposite side of the centre. The factor is close to 128 / (pi / 2): half a turn covers 256
// units, one full width of the texture.
int32_t expected_angle(int column, int row)
{
    int x = column - 160, y = row - 100;
    // x = 0 would divide by zero, so the centre column gets the limits of atan; y = 0 falls on the
    // -128 side.
    if (x == 0)
        return y > 0 ? 128 : -128;
    return static_cast<int32_t>(std::atan(static_cast<double>(y) / x) * 81.4873996925124);
}

int8_t expected_wave_a(int w, int r)
{
    // The product can exceed what int8_t holds, and converting such a double directly is
    // undefined, so it passes through int32_t and then keeps its low 8 bits. For r = 200 and w =
    // 272 theta is pi/4: 141.4 becomes 141, which reads as -115.
    return static_cast<int8_t>(static_cast<int32_t>(r * std::sin((w - 256) * 3.14159 / 64)));
}

int8_t expected_wave_b(int w, int r)
{
    double theta = (w - 256) * 3.14159 / 64;
    // The sum peaks at 0.6 x sqrt(2) = 0.849 of r: r = 255 at theta = pi/4 gives 216, which reads
    // as -40.
    return static_cast<int8_t>(static_cast<int32_t>(std::fabs(0.6 * r * std::cos(theta) + 0.6 * r * std::sin(theta))));
}

uint8_t expected_fold(int r, int k)
{
    // From k = 0 to 255 this climbs from 0 to just under r at k = 128 and falls again, so a
    // coordinate put through it is mirrored. It stays unsigned because r reaches 255.
    return static_cast<uint8_t>(static_cast<int32_t>(std::fabs(r * std::sin(k * 3.14159 / 256))));
}

// The ASSERT in SetUp skips the test body when the build fails, so no test indexes tables that
// were not built; TearDown runs either way.
class TunnelTables : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(build_tunnel_tables()); }
    void TearDown() override { release_tunnel(); }
};

TEST_F(TunnelTables, DistanceAndAngleAtChosenPixels)
{
    struct Case {
        int column, row;
        int32_t distance, angle;
    };
    // Worked by hand: (0, 0) is x = -160, y = -100: 10000 + 19200 = 29200, root 170.88;
    // atan(0.625) x 81.487 = 45.5.
    const Case cases[] = {
        {0, 0, 170, 45},      {319, 199, 169, 45},  {160, 0, 100, -128}, {160, 199, 99, 128},
        {161, 100, 0, 0},     {162, 100, 1, 0},     {163, 100, 2, 0},    {100, 150, 72, -56},
        {250, 20, 111, -59},  {0, 100, 138, 0},     {319, 100, 137, 0},
    };
    for (const Case& c : cases) {
        int i = c.row * 320 + c.column;
        EXPECT_EQ(tunnel_state.tunnel_geometry.distance[i], c.distance) << c.column << "," << c.row;
        EXPECT_EQ(tunnel_state.tunnel_geometry.distance_plus_7[i], c.distance + 7) << c.column << "," << c.row;
        EXPECT_EQ(tunnel_state.tunnel_geometry.angle[i], c.angle) << c.column << "," << c.row;
    }
    // Every pixel but the centre, against the formula.
    for (int row = 0; row < 200; ++row)
        for (int column = 0; column < 320; ++column) {
            // At the centre the angle would be 0 / 0, so no value is required there.
            if (row == 100 && column == 160)
                continue;
            int i = row * 320 + column;
            // ASSERT rather than EXPECT: one wrong formula would otherwise print a message for
            // thousands of pixels.
            ASSERT_EQ(tunnel_state.tunnel_geometry.distance[i], expected_distance(column, row)) << column << "," << row;
            ASSERT_EQ(tunnel_state.tunnel_geometry.angle[i], expected_angle(column, row)) << column << "," << row;
        }
}

TEST_F(TunnelTables, OppositePointsShareAnAngle)
{
    // (100, 50) is x = -60, y = -50 and (220, 150) is x = 60, y = 50: the signs cancel in y / x.
    EXPECT_EQ(tunnel_state.tunnel_geometry.angle[50 * 320 + 100], tunnel_state.tunnel_geometry.angle[150 * 320 + 220]);
    EXPECT_EQ(tunnel_state.tunnel_geometry.angle[10 * 320 + 300], tunnel_state.tunnel_geometry.angle[190 * 320 + 20]);
}

// Each table is 768 rows of 256 bytes: 512 wave rows picked by w with the amplitude as the column,
// then 256 fold rows picked by the fold's size r with k as the column. The two parts thus hold
// their size on opposite axes.
TEST_F(TunnelTables, WaveAndFoldRows)
{
    struct Case {
        int row, column;
        uint8_t a, b;
    };
    const Case cases[] = {
        {288, 200, 199, 120},  // theta just below pi/2: 200 x 0.99999999 truncates to 199
        {224, 200, 57, 119},   // -199 keeps its low 8 bits
        {288, 100, 99, 60},
        {256, 100, 0, 60},   // theta 0: 0.6 r
        {256, 255, 0, 153},  // read back as -103
        {272, 255, 180, 216},
        {512 + 100, 128, 99, 99},  // fold rows: the same in both tables
        {512 + 255, 128, 254, 254},
        {512 + 200, 64, 141, 141},
        {512 + 255, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tunnel_state.wave_table_a[c.row * 256 + c.column], c.a) << c.row << "," << c.column;
        EXPECT_EQ(tunnel_state.wave_table_b[c.row * 256 + c.column], c.b) << c.row << "," << c.column;
    }
    for (int w = 0; w < 512; ++w)
        for (int r = 0; r < 256; ++r) {
            ASSERT_EQ(static_cast<int8_t>(tunnel_state.wave_table_a[w * 256 + r]), expected_wave_a(w, r)) << w << "," << r;
            ASSERT_EQ(static_cast<int8_t>(tunnel_state.wave_table_b[w * 256 + r]), expected_wave_b(w, r)) << w << "," << r;
        }
    for (int r = 0; r < 256; ++r)
        for (int k = 0; k < 256; ++k) {
            ASSERT_EQ(tunnel_state.wave_table_a[(512 + r) * 256 + k], expected_fold(r, k));
            ASSERT_EQ(tunnel_state.wave_table_b[(512 + r) * 256 + k], expected_fold(r, k));
        }
}

// A texture whose 65536 texels all differ in at least one of two ways, so a
// wrong index shows in the check of either.
std::vector<uint8_t> numbered_texture()
{
    std::vector<uint8_t> texture(65536);
    // 37 and 11 are odd, so an index wrong only in its row or only in its column reads a different
    // value.
    for (int i = 0; i < 65536; ++i)
        texture[i] = static_cast<uint8_t>((i >> 8) * 37 + (i & 255) * 11 + 1);
    return texture;
}

// The pixel render_tunnel draws, computed from the formulas (not the tables).
uint8_t expected_pixel(int32_t variant, int i, const TunnelParameters& p, const std::vector<uint8_t>& texture)
{
    int column = i % 320, row = i / 320;
    int32_t d = expected_distance(column, row);
    // Depth grows ever more slowly with distance and stays below 1024; the 7 keeps the divisor
    // above zero. At d = 170 it is 174080 / 177 = 983.
    int32_t q = d * 1024 / (d + 7);
    int32_t a = expected_angle(column, row);
    // AND wraps negative sums as well: a = 45 with phase -1000 is -955, which gives row 69.
    int w = static_cast<int>((a + p.wobble_phase) & 511);
    int32_t a1 = expected_wave_a(w, p.wobble_amplitude);
    int32_t b1 = expected_wave_b(w, p.wobble_amplitude);
    int32_t v = 0, u = 0;
    switch (variant) {
    case 1:
        v = (q + a1) & 255;
        u = a & 255;
        break;
    case 2:
        v = expected_fold(p.depth_fold, (q + b1) & 255);
        u = a & 255;
        break;
    case 3:
        v = (q + a1) & 255;
        u = expected_fold(p.angle_fold, a & 255);
        break;
    case 4:
        v = expected_fold(p.angle_fold, a & 255);
        u = expected_fold(p.depth_fold, (q + b1) & 255);
        break;
    }
    // The scroll is added to the whole 16-bit index, not to v and u apart: u = 1 with a scroll of
    // 0x00FF moves to column 0 of the next row. The last AND wraps the bottom row to the top.
    return texture[(v * 256 + u + p.texture_scroll) & 65535];
}

TEST_F(TunnelTables, EachVariantMatchesTheFormulaAtSampledPixels)
{
    std::vector<uint8_t> texture = numbered_texture();
    // The state holds a bare pointer into the vector, which must stay alive and keep its size
    // while render_tunnel draws.
    tunnel_state.tunnel_texture = texture.data();
    struct Setting {
        int32_t wobble_phase;
        uint8_t amplitude;
        uint16_t scroll;
        uint8_t depth_fold, angle_fold;
    };
    const Setting settings[] = {
        {0, 0, 0, 0, 0},
        {37, 100, 0x00FF, 50, 100},   // the scroll's carry runs from the column into the row
        {-1000, 63, 0xFEFF, 100, 0},  // a negative phase wraps by AND
        {123457, 99, 0x1234, 250, 150},
    };
    for (int32_t variant = 1; variant <= 4; ++variant)
        for (const Setting& s : settings) {
            tunnel_state.parameters = {};
            tunnel_state.parameters.wobble_phase = s.wobble_phase;
            tunnel_state.parameters.wobble_amplitude = s.amplitude;
            tunnel_state.parameters.texture_scroll = s.scroll;
            tunnel_state.parameters.depth_fold = s.depth_fold;
            tunnel_state.parameters.angle_fold = s.angle_fold;
            std::vector<uint8_t> frame(64000, 0);
            render_tunnel(variant, frame.data());
            // 97 shares no factor with 320, so the samples wander over all columns instead of
            // staying on a few.
            for (int i = 0; i < 64000; i += 97) {
                // render_tunnel leaves these centre pixels as they were, so they have no expected
                // colour.
                if (expected_distance(i % 320, i / 320) <= 1)
                    continue;
                ASSERT_EQ(frame[i], expected_pixel(variant, i, tunnel_state.parameters, texture))
                    << "variant " << variant << " pixel " << i % 320 << "," << i / 320 << " phase "
                    << s.wobble_phase;
            }
        }
}

TEST_F(TunnelTables, PlainTunnelWithoutWobbleAndCentrePixelsUntouched)
{
    std::vector<uint8_t> texture(65536, 0);
    for (int i = 0; i < 65536; ++i)
        texture[i] = static_cast<uint8_t>(i % 200);  // never 0xEE
    tunnel_state.tunnel_texture = texture.data();
    tunnel_state.parameters = {};
    tunnel_state.parameters.texture_scroll = 0x0203;
    std::vector<uint8_t> frame(64000, 0xEE);
    render_tunnel(1, frame.data());

    int untouched = 0;
    for (int i = 0; i < 64000; ++i) {
        if (frame[i] == 0xEE) {
            ++untouched;
            EXPECT_GE(i / 320, 99);
            EXPECT_LE(i / 320, 101);
            EXPECT_LE(std::abs(i % 320 - 160), 2);
        }
    }
    // Distances 0 and 1 need y * y + 3 * x * x / 4 below 4: five pixels on row 100 (x from -2 to
    // 2) and three each on rows 99 and 101.
    EXPECT_EQ(untouched, 11);
    // Amplitude 0 leaves V = q and U = a, scrolled by 0x0203.
    const int pixels[] = {0, 319, 100 * 320 + 10, 50 * 320 + 200, 199 * 320 + 160};
    for (int i : pixels) {
        int column = i % 320, row = i / 320;
        int32_t d = expected_distance(column, row);
        // The AND applies last, to the whole quotient. Pixel 0 has d = 170, so 983 & 255 = 215;
        // with u = 45 the scroll moves it to row 217, column 48.
        int32_t v = d * 1024 / (d + 7) & 255;
        int32_t u = expected_angle(column, row) & 255;
        EXPECT_EQ(frame[i], texture[(v * 256 + u + 0x0203) & 65535]) << column << "," << row;
    }
}

TEST(TunnelStep, EachPhaseStepsItsParameters)
{
    struct Case {
        int32_t phase;
        uint16_t m;
        TunnelParameters before;
        TunnelParameters after;
    };
    // Sets the members by name, so the table below does not depend on their order in
    // TunnelParameters.
    auto params = [](int32_t phase, uint8_t amplitude, uint16_t scroll, uint8_t depth, uint8_t angle, int32_t t1,
                     int32_t t2) {
        TunnelParameters p;
        p.wobble_phase = phase;
        p.wobble_amplitude = amplitude;
        p.texture_scroll = scroll;
        p.depth_fold = depth;
        p.angle_fold = angle;
        p.t1 = t1;
        p.t2 = t2;
        return p;
    };
    // K is about pi / 64. The expected values use t1 and t2 as they were before the step, which
    // then advances them. 0xFEFF is -257 in 16 bits, one texture row and one column back. Fields a
    // phase must leave alone start nonzero, such as the angle fold of 9 in phase 2, so a stray
    // write shows.
    const Case cases[] = {
        // Phase 0: m units of 0xFEFF; 0 stands still, 0xFFFF (sync 12) goes back by one unit.
        {0, 11, params(0, 0, 0, 0, 0, 0, 0), params(0, 0, static_cast<uint16_t>(11 * 65279), 0, 0, 0, 0)},
        {0, 0, params(0, 0, 0x4321, 0, 0, 0, 0), params(0, 0, 0x4321, 0, 0, 0, 0)},
        {0, 0xFFFF, params(0, 0, 0x4321, 0, 0, 0, 0), params(0, 0, 0x4422, 0, 0, 0, 0)},
        // Phase 1 from t = 0: 15 cos 0 = 15, 50 - 50 cos 0 = 0; then 15 cos(2K) = 14.9.
        {1, 11, params(0, 0, 0x0100, 0, 0, 0, 0), params(15, 0, 0xFFFF, 0, 0, 4, 2)},
        {1, 11, params(15, 0, 0, 0, 0, 4, 2), params(29, 0, 0xFEFF, 0, 0, 8, 4)},
        // Phase 2: 5 cos(64K) = -4.99 truncates to -4; 50 - 50 cos(64K) = 99.99 to 99.
        {2, 11, params(100, 7, 0, 3, 9, 64, 64), params(96, 99, 0xFEFF, 50, 9, 68, 67)},
        // Phase 3: the angle fold, and the scroll up by 0x0101.
        {3, 11, params(0, 0, 0xFFFF, 3, 9, 0, 0), params(5, 0, 0x0100, 3, 50, 4, 3)},
        // Phase 4: both folds at 200 - 50 sin(32K) = 150.
        {4, 11, params(-3, 0, 0, 0, 0, 32, 0), params(0, 0, 0x0101, 150, 150, 36, 2)},
        // Phase 5: counters by 2 and 1.
        {5, 11, params(0, 0, 0, 0, 0, 64, 0), params(15, 99, 0xFEFF, 0, 0, 66, 1)},
    };
    for (const Case& c : cases) {
        // Replaces every parameter, so no case inherits the counters of the one before.
        tunnel_state.parameters = c.before;
        step_tunnel(c.phase, c.m);
        const TunnelParameters& p = tunnel_state.parameters;
        EXPECT_EQ(p.wobble_phase, c.after.wobble_phase) << "phase " << c.phase;
        EXPECT_EQ(p.wobble_amplitude, c.after.wobble_amplitude) << "phase " << c.phase;
        EXPECT_EQ(p.texture_scroll, c.after.texture_scroll) << "phase " << c.phase;
        EXPECT_EQ(p.depth_fold, c.after.depth_fold) << "phase " << c.phase;
        EXPECT_EQ(p.angle_fold, c.after.angle_fold) << "phase " << c.phase;
        EXPECT_EQ(p.t1, c.after.t1) << "phase " << c.phase;
        EXPECT_EQ(p.t2, c.after.t2) << "phase " << c.phase;
    }
}

}  // namespace
