#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "core/state.h"
#include "scenes/closing_scroller.h"

namespace {

struct Lcg {
    uint32_t state;
    uint32_t next()
    {
        state = state * 214013u + 2531011u;
        return (state >> 16) & 0x7FFFu;
    }
};

TEST(ClosingTables, DistanceEntriesAtChosenPoints)
{
    build_distance_table();
    struct Case {
        int32_t row, column;
        uint8_t distance;
        int8_t dir_x, dir_y;
    };
    const Case cases[] = {
        {100, 128, 1, 0, 0},   // the centre: distance 0 is taken as 1
        {100, 118, 10, 10, 0},
        {90, 128, 12, 0, 8},   // a row weighs 1.2 columns: 10 rows are 12
        {50, 100, 66, 4, 7},
        {100, 8, 120, 10, 0},  // exactly 120 is still inside
        {100, 7, 120, 0, 0},   // beyond 120: no direction
        {0, 0, 120, 0, 0},
        {199, 255, 120, 0, 0},
    };
    for (const Case& c : cases) {
        const DistanceEntry& e = closing_state.distance_table[c.row * 256 + c.column];
        EXPECT_EQ(e.distance, c.distance) << c.row << "," << c.column;
        EXPECT_EQ(e.dir_x, c.dir_x) << c.row << "," << c.column;
        EXPECT_EQ(e.dir_y, c.dir_y) << c.row << "," << c.column;
    }
}

TEST(ClosingTables, WavesAndRippleProfile)
{
    build_wave_tables();
    build_ripple_profile();
    EXPECT_EQ(closing_state.wave_x_table[0], 0);
    EXPECT_EQ(closing_state.wave_x_table[10], 10);
    EXPECT_EQ(closing_state.wave_x_table[30], -10);
    EXPECT_EQ(closing_state.wave_x_table[97], 4);
    EXPECT_EQ(closing_state.wave_y_table[32], 1);
    EXPECT_EQ(closing_state.wave_y_table[97], -1);
    EXPECT_EQ(closing_state.wave_y_table[10], 0);
    for (int32_t i = 0; i + 40 < 400; ++i)
        ASSERT_NEAR(closing_state.wave_x_table[i], closing_state.wave_x_table[i + 40], 1) << i;  // period 40
    // 6 + trunc(0.375 k sin(j pi / 8)): 12 at the crest, 0 in the trough.
    EXPECT_EQ(closing_state.ripple_profile[4 * 64 + 16], 12);
    EXPECT_EQ(closing_state.ripple_profile[12 * 64 + 16], 0);
    EXPECT_EQ(closing_state.ripple_profile[10 * 64 + 16], 2);
    EXPECT_EQ(closing_state.ripple_profile[0 * 64 + 5], 6);
    EXPECT_EQ(closing_state.ripple_profile[4 * 64 + 0], 6);
    EXPECT_EQ(closing_state.ripple_profile[20 * 64 + 16], 12);  // rows repeat every 16
}

TEST(ClosingTables, ShadeTablePicksNearestWithLowestIndexOnTies)
{
    struct Entry {
        int index;
        uint8_t r, g, b;
    };
    struct Case {
        const char* what;
        std::vector<Entry> entries;  // over a palette of (63, 63, 63)
        int level, colour, expected;
    };
    // Colour 1 is (10, 10, 10): level 0 aims at (7, 7, 7), level 5 at
    // (13, 13, 13) (integer division: 70 x 10 + 120 x 5 = 1300).
    const Case cases[] = {
        {"tie at distance 1", {{1, 10, 10, 10}, {3, 8, 7, 7}, {5, 6, 7, 7}}, 0, 1, 3},
        {"tie, other way round", {{1, 10, 10, 10}, {3, 6, 7, 7}, {5, 8, 7, 7}}, 0, 1, 3},
        {"exact beats near", {{1, 10, 10, 10}, {3, 8, 7, 7}, {40, 7, 7, 7}, {41, 7, 7, 7}}, 0, 1, 40},
        {"brighter level", {{1, 10, 10, 10}, {3, 7, 7, 7}, {7, 13, 13, 12}, {8, 13, 13, 13}}, 5, 1, 8},
        {"70 percent truncates", {{1, 1, 1, 1}, {2, 0, 0, 0}}, 0, 1, 2},
        {"past 63 the brightest wins", {{1, 10, 10, 10}, {3, 62, 63, 63}}, 32, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> palette(768, 63);
        for (const Entry& e : c.entries) {
            palette[3 * e.index] = e.r;
            palette[3 * e.index + 1] = e.g;
            palette[3 * e.index + 2] = e.b;
        }
        build_shade_table(palette.data());
        EXPECT_EQ(closing_state.shade_table[c.level * 256 + c.colour], c.expected) << c.what;
    }
}

TEST(ClosingAnimation, SpotlightAfterTheFirstTick)
{
    reset_shared_state();
    reset_closing_animation();
    advance_closing_animation();
    EXPECT_EQ(closing_state.spot_x, 129);
    EXPECT_EQ(closing_state.spot_y, 101);
    // n = 100: trunc(80 sin(1000 C) + 128), trunc(60 sin(1200 C) + 100).
    closing_state.animation_ticks = 100;
    place_spotlight();
    EXPECT_EQ(closing_state.spot_x, 207);
    EXPECT_EQ(closing_state.spot_y, 157);
    // 10n is taken as an unsigned 32-bit product: n = 429496730 wraps 10n
    // to 4, a small positive angle.
    closing_state.animation_ticks = 429496730;
    place_spotlight();
    EXPECT_EQ(closing_state.spot_x, 128);  // 80 sin(4 C) = 0.49
}

// What a ripple fed from cycle 1 holds at `index` after reaching cycle c:
// the value fed at cycle c - index (one step later past the pause at 103),
// lowered by 1 per fading move.
int32_t expected_amplitude(int32_t c, int32_t index)
{
    auto feed = [](int32_t m) { return m >= 1 && m < 64 ? (64 - m) / 4 : 0; };
    if (c < 103)
        return feed(c - index);
    return std::max(0, feed(c - 1 - index) - (c - 103));
}

TEST(ClosingAnimation, RippleLifeCycle)
{
    Ripple ripple;
    ripple.x = 7;
    ripple.y = 9;
    random_state = 1;
    for (int32_t c = 1; c <= 121; ++c) {
        std::vector<int32_t> before(ripple.amplitudes, ripple.amplitudes + 130);
        uint8_t phase_before = ripple.phase;
        advance_ripple(&ripple);
        ASSERT_EQ(ripple.cycle, c);
        ASSERT_EQ(ripple.phase, phase_before == 0 ? 15 : phase_before - 1);
        for (int32_t i = 0; i <= 120; ++i)
            ASSERT_EQ(ripple.amplitudes[i], expected_amplitude(c, i)) << "cycle " << c << " index " << i;
        if (c == 103) {  // the pause
            ASSERT_EQ(std::vector<int32_t>(ripple.amplitudes, ripple.amplitudes + 130), before);
        }
    }
    EXPECT_EQ(ripple.amplitudes[0], 0);
    EXPECT_EQ(ripple.x, 7);  // no draw during a life
    EXPECT_EQ(random_state, 1u);

    // The step after cycle 121 restarts it: new place, phase 15, cycle 0,
    // a fresh ring fed 16.
    Lcg lcg{1};
    uint32_t x = lcg.next() % 256, y = lcg.next() % 200;
    ripple.phase = 4;
    advance_ripple(&ripple);
    EXPECT_EQ(ripple.cycle, 0);
    EXPECT_EQ(ripple.phase, 15);
    EXPECT_EQ(ripple.x, x);
    EXPECT_EQ(ripple.y, y);
    EXPECT_EQ(ripple.amplitudes[0], 16);
    for (int32_t i = 1; i < 130; ++i)
        ASSERT_EQ(ripple.amplitudes[i], 0) << i;
}

TEST(ClosingAnimation, StaggeredRipplesAtTheStart)
{
    reset_shared_state();
    reset_closing_animation();
    for (Ripple& r : closing_state.ripples)
        std::memset(r.amplitudes, 0, sizeof r.amplitudes);
    advance_ripple(&closing_state.ripples[1]);
    EXPECT_EQ(closing_state.ripples[1].cycle, 41);
    EXPECT_EQ(closing_state.ripples[1].phase, 12);
    EXPECT_EQ(closing_state.ripples[1].amplitudes[0], 5);
    // Ripple 3 is empty until it restarts on its 42nd step.
    for (int32_t n = 1; n <= 41; ++n) {
        advance_ripple(&closing_state.ripples[2]);
        for (int32_t i = 0; i < 130; ++i)
            ASSERT_EQ(closing_state.ripples[2].amplitudes[i], 0);
    }
    EXPECT_EQ(closing_state.ripples[2].cycle, 121);
    advance_ripple(&closing_state.ripples[2]);
    EXPECT_EQ(closing_state.ripples[2].cycle, 0);
    EXPECT_EQ(closing_state.ripples[2].amplitudes[0], 16);
}

struct Piece {
    int32_t sx, sy, tx, ty, w, h;
    bool operator==(const Piece&) const = default;
};

void collect_piece(int32_t source_start, int32_t target_start, int32_t size, void* context)
{
    static_cast<std::vector<Piece>*>(context)->push_back({source_start % 256, source_start / 256, target_start % 256,
                                                          target_start / 256, size & 255, size >> 8});
}

std::vector<Piece> pieces_of_stamp_at(int32_t x, int32_t y)
{
    std::vector<Piece> pieces;
    split_ripple_stamp(0, 0, x - 128, y - 100, 256, 200, collect_piece, &pieces);
    return pieces;
}

TEST(ClosingRipples, StampPiecesCentredAndNearEachEdge)
{
    struct Case {
        int32_t x, y;
        std::vector<Piece> expected;
    };
    // Traced by hand through the splitting rules.
    const Case cases[] = {
        {128, 100, {{0, 0, 0, 0, 255, 199}}},
        {10, 100, {{118, 0, 0, 0, 138, 199}, {138, 0, 0, 0, 118, 199}}},
        {250, 100, {{0, 0, 122, 0, 133, 199}, {0, 0, 133, 0, 122, 199}}},
        {128, 5, {{0, 95, 0, 0, 255, 105}, {0, 105, 0, 0, 255, 95}}},
        {128, 195, {{0, 0, 0, 95, 255, 104}, {0, 0, 0, 104, 255, 95}}},
        {0, 0, std::vector<Piece>(4, Piece{128, 100, 0, 0, 128, 100})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pieces_of_stamp_at(c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST(ClosingRipples, EveryPieceLiesInsideBothTables)
{
    for (int32_t y = 0; y < 200; ++y) {
        for (int32_t x = 0; x < 256; ++x) {
            for (const Piece& p : pieces_of_stamp_at(x, y)) {
                ASSERT_TRUE(p.w >= 1 && p.w <= 255 && p.h >= 1 && p.h <= 199) << x << "," << y;
                ASSERT_TRUE(p.sx >= 0 && p.sx + p.w <= 256 && p.sy >= 0 && p.sy + p.h <= 200) << x << "," << y;
                ASSERT_TRUE(p.tx >= 0 && p.tx + p.w <= 256 && p.ty >= 0 && p.ty + p.h <= 200) << x << "," << y;
            }
        }
    }
}

TEST(ClosingRipples, PieceAddsOneWordSoTheLowByteCarriesIntoTheHighByte)
{
    build_distance_table();
    build_ripple_profile();
    // Source (row 100, column 118): distance 10, direction (10, 0). With
    // amplitude 16 and phase 0 the profile is 6 + trunc(6 sin(10 pi / 8)) =
    // 2, so the x product is 10 x (2 - 6) = -40 (0xD8) and the y product 0.
    Ripple ripple;
    ripple.amplitudes[10] = 16;
    struct Case {
        uint16_t before, after;
    };
    const Case cases[] = {
        {0x0030, 0x0108},  // 48 - 40: the byte wraps and carries 1 upward
        {0x0010, 0x00E8},  // 16 - 40 = -24: no carry
        {0xFF30, 0x0008},  // the carry wraps the high byte too
    };
    for (const Case& c : cases) {
        closing_state.displacement_field[7 * 256 + 3] = c.before;
        closing_state.displacement_field[7 * 256 + 4] = 0x1234;
        add_ripple_piece(100 * 256 + 118, 7 * 256 + 3, 1 * 256 + 1, ripple);
        EXPECT_EQ(closing_state.displacement_field[7 * 256 + 3], c.after) << std::hex << c.before;
        EXPECT_EQ(closing_state.displacement_field[7 * 256 + 4], 0x1234);
    }
    // Amplitude 0 adds nothing; the y product goes to the high byte.
    closing_state.displacement_field[0] = 0x0505;
    add_ripple_piece(90 * 256 + 128, 0, 1 * 256 + 1, Ripple{});
    EXPECT_EQ(closing_state.displacement_field[0], 0x0505);
    // (row 90, column 128): distance 12, direction (0, 8); profile row 12
    // at amplitude 16 is 0, so the y product is 8 x -6 = -48 (0xD0).
    ripple.amplitudes[12] = 16;
    add_ripple_piece(90 * 256 + 128, 0, 1 * 256 + 1, ripple);
    EXPECT_EQ(closing_state.displacement_field[0], static_cast<uint16_t>(0x0505 + 0xD000));
}

TEST(ClosingScroll, StopsAfterHPlus199StepsOfFiveTicks)
{
    ClosingState& s = closing_state;
    for (int32_t h : {1, 2, 50, 199, 200, 201, 300}) {
        reset_shared_state();
        reset_closing_animation();
        s.scroll_height = h;
        int32_t ticks = 0;
        int32_t highest_text_row = -1;
        while (!stop_requested && ticks < 10000) {
            advance_closing_animation();
            ++ticks;
            if (ticks % 5 == 0) {
                int32_t k = ticks / 5;
                // The band never leaves the picture or the text.
                ASSERT_GE(s.scroll_target, 0);
                ASSERT_LE(s.scroll_target + s.scroll_rows, 200) << "H " << h << " step " << k;
                if (s.scroll_rows > 0)
                    highest_text_row = std::max(highest_text_row, s.scroll_source + s.scroll_rows - 1);
                if (k < h && k < 200) {
                    ASSERT_EQ(s.scroll_target, 200 - k);
                    ASSERT_EQ(s.scroll_rows, k);
                    ASSERT_EQ(s.scroll_source, 0);
                }
                if (k >= 200 && k < h) {
                    ASSERT_EQ(s.scroll_target, 0);
                    ASSERT_EQ(s.scroll_rows, 200);
                    ASSERT_EQ(s.scroll_source, k - 200);
                }
            }
        }
        EXPECT_EQ(ticks, h == 1 ? 5 : (h + 199) * 5) << "H " << h;
        EXPECT_EQ(s.scroll_rows, 0);
        if (h >= 2) {
            EXPECT_EQ(highest_text_row, h - 2) << "H " << h;
        }
    }
}

TEST(ClosingScroll, WavePhasesMoveEveryThirdTick)
{
    reset_shared_state();
    reset_closing_animation();
    closing_state.scroll_height = 1000;
    for (int32_t t = 1; t <= 400; ++t) {
        advance_closing_animation();
        ASSERT_EQ(closing_state.wave_x_phase, t / 3 % 40) << t;
        ASSERT_EQ(closing_state.wave_y_phase, t / 3 % 130) << t;
        ASSERT_EQ(closing_state.ripples[0].cycle, t / 2 % 122) << t;
    }
}

// A frame set up from fixtures: a picture whose bytes name their position,
// a shade table that returns the level or the colour.
class ClosingFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_shared_state();
        reset_closing_animation();
        picture.resize(65536);
        for (int32_t i = 0; i < 65536; ++i)
            picture[i] = static_cast<uint8_t>(1 + (i * 7 + i / 256) % 250);
        palette.assign(768, 0);
        for (int32_t i = 0; i < 256; ++i)
            palette[3 * i] = palette[3 * i + 1] = palette[3 * i + 2] = static_cast<uint8_t>(i / 4);
        text.assign(256 * 20, 0);
        for (int32_t i = 0; i < 256 * 20; i += 3)
            text[i] = 251;
        prepare_closing_scene(picture.data(), palette.data(), text.data(), 20);
        frame.assign(64000, 0xEE);
    }
    void TearDown() override
    {
        closing_state.closing_work = nullptr;
        closing_state.scroll_pixels = nullptr;
    }
    void shade_by_colour()
    {
        for (int32_t d = 0; d < 33; ++d)
            for (int32_t j = 0; j < 256; ++j)
                closing_state.shade_table[d * 256 + j] = static_cast<uint8_t>(j);
    }
    void shade_by_level()
    {
        for (int32_t d = 0; d < 33; ++d)
            std::memset(closing_state.shade_table + d * 256, d, 256);
    }
    std::vector<uint8_t> picture, palette, text, frame;
};

TEST_F(ClosingFrame, SampleFollowsTheDisplacementBytes)
{
    shade_by_colour();
    std::memset(closing_state.displacement_field, 0, sizeof closing_state.displacement_field);
    struct Case {
        int32_t x, y;
        uint16_t d;
        int32_t source;  // offset into the picture
    };
    const Case cases[] = {
        {10, 50, 0x0000, 50 * 256 + 10},
        {10, 50, 0x1000, 49 * 256 + 10},        // Dy 16: a row up
        {10, 50, 0xF000, 51 * 256 + 10},        // Dy -16: a row down
        {10, 50, 0x0020, 50 * 256 + 8},         // Dx 32: two columns left
        {10, 50, 0x00F0, 49 * 256 + 11},        // Dx -16: a column right, and a row up
        {10, 50, 0x000F, 50 * 256 + 10},        // below 16: no move
        {0, 0, 0x1000, 65536 - 256},            // wraps within the 16 bits
        {255, 199, 0xE0E0, 201 * 256 + 1},      // runs into rows 200..255
    };
    for (const Case& c : cases) {
        closing_state.displacement_field[c.y * 256 + c.x] = c.d;
        render_closing_frame(frame.data(), 0, 0);
        EXPECT_EQ(frame[c.y * 320 + 32 + c.x], picture[c.source]) << std::hex << c.d;
    }
}

TEST_F(ClosingFrame, LightLevelsFromTheDistanceAndLevel2Outside)
{
    shade_by_level();
    std::memset(closing_state.displacement_field, 0, sizeof closing_state.displacement_field);
    render_closing_frame(frame.data(), 0, 0);
    EXPECT_EQ(frame[100 * 320 + 32 + 128], 32);  // distance 1 at the centre
    EXPECT_EQ(frame[100 * 320 + 32 + 118], 30);  // distance 10
    EXPECT_EQ(frame[50 * 320 + 32 + 100], 32 - 66 / 4);
    EXPECT_EQ(frame[0 * 320 + 32 + 0], 2);       // distance 120
    // The spotlight moved by the offsets, and pushed by the displacement.
    render_closing_frame(frame.data(), 10, 0);
    EXPECT_EQ(frame[100 * 320 + 32 + 118], 32);
    closing_state.displacement_field[100 * 256 + 108] = 0x0A;  // Dx 10
    render_closing_frame(frame.data(), 10, 0);
    EXPECT_EQ(frame[100 * 320 + 32 + 108], 32);
    // Every light lookup outside the table: level 2 everywhere.
    for (int16_t offset : {int16_t(-300), int16_t(300)}) {
        render_closing_frame(frame.data(), offset, 0);
        for (int32_t y = 0; y < 200; ++y)
            for (int32_t x = 32; x < 288; ++x)
                ASSERT_EQ(frame[y * 320 + x], 2);
        render_closing_frame(frame.data(), 0, offset);
        EXPECT_EQ(frame[100 * 320 + 32 + 128], 2);
    }
}

TEST_F(ClosingFrame, StepOverlaysTheTextAndLeavesBlackBars)
{
    shade_by_colour();
    // No waves and no ripples: the frame shows the picture as it is.
    std::memset(closing_state.wave_x_table, 0, sizeof closing_state.wave_x_table);
    std::memset(closing_state.wave_y_table, 0, sizeof closing_state.wave_y_table);
    closing_state.scroll_target = 190;
    closing_state.scroll_source = 5;
    closing_state.scroll_rows = 10;
    closing_state.spot_x = 128;
    closing_state.spot_y = 100;
    step_closing_scroller(frame.data());
    for (int32_t y = 0; y < 200; ++y) {
        for (int32_t x = 0; x < 32; ++x)
            ASSERT_EQ(frame[y * 320 + x], 0);
        for (int32_t x = 288; x < 320; ++x)
            ASSERT_EQ(frame[y * 320 + x], 0);
    }
    for (int32_t y = 180; y < 200; ++y) {
        for (int32_t x = 0; x < 256; ++x) {
            uint8_t expected = picture[y * 256 + x];
            // The working picture was restored from the backup first; rows
            // 190..199 carry text rows 5..14 where they are not 0.
            uint8_t original = static_cast<uint8_t>(1 + ((y * 256 + x) * 7 + y) % 250);
            if (y >= 190 && text[(y - 190 + 5) * 256 + x] != 0)
                ASSERT_EQ(expected, 251);
            else
                ASSERT_EQ(expected, original);
            ASSERT_EQ(frame[y * 320 + 32 + x], expected) << x << "," << y;
        }
    }
    // The next frame starts from the backup again: a smaller band leaves
    // the old text rows clean.
    closing_state.scroll_rows = 0;
    step_closing_scroller(frame.data());
    EXPECT_EQ(picture[190 * 256], static_cast<uint8_t>(1 + (190 * 256 * 7 + 190) % 250));
}

TEST_F(ClosingFrame, WaveFieldEntryCombinesBothTables)
{
    // Phases 0, row 0: low byte wave_x[10 + x], high byte wave_y[10 + x].
    closing_state.wave_x_phase = 0;
    closing_state.wave_y_phase = 0;
    fill_wave_field();
    EXPECT_EQ(closing_state.displacement_field[0], 0x000A);     // (10, 0)
    EXPECT_EQ(closing_state.displacement_field[87], 0xFF04);    // (4, -1): wave_x[97], wave_y[97]
    closing_state.wave_x_phase = 10;                            // row 0 shifts by wave_x[10] = 10
    fill_wave_field();
    EXPECT_EQ(closing_state.displacement_field[0] & 0xFF, static_cast<uint8_t>(closing_state.wave_x_table[20]));
}

}  // namespace

// The vector loops against the plain ones, over whole frames of random
// displacements (every byte value, so the sign and wrap-around cases all
// occur) and spotlight offsets up to the ends of the 16-bit range.
TEST_F(ClosingFrame, VectorFrameEqualsPlainFrame)
{
    if (!closing_vector_available())
        GTEST_SKIP() << "this processor has no AVX-512 VBMI";
    Lcg random{7};
    for (int32_t i = 0; i < 33 * 256; ++i)
        closing_state.shade_table[i] = static_cast<uint8_t>(random.next());
    const int16_t offsets[][2] = {{0, 0}, {-80, 60}, {80, -60}, {300, -300}, {32767, -32768}, {-32768, 32767}};
    for (int round = 0; round < 3; ++round) {
        for (uint16_t& d : closing_state.displacement_field)
            d = static_cast<uint16_t>(random.next() << 1 ^ random.next());
        if (round == 2) {
            // Small displacements, as the show makes them: most light
            // lookups fall inside the table.
            for (uint16_t& d : closing_state.displacement_field)
                d &= 0x0F0F;
        }
        for (const auto& offset : offsets) {
            std::vector<uint8_t> expected(64000, 0xEE), actual(64000, 0xEE);
            render_closing_frame_plain(expected.data(), offset[0], offset[1]);
            render_closing_frame_vector(actual.data(), offset[0], offset[1]);
            ASSERT_EQ(actual, expected) << "round " << round << " offsets " << offset[0] << ", " << offset[1];
        }
    }
}

TEST_F(ClosingFrame, VectorRipplePiecesEqualPlainOnEveryWidth)
{
    if (!closing_vector_available())
        GTEST_SKIP() << "this processor has no AVX-512 VBMI";
    Lcg random{11};
    int8_t height[128] = {};
    for (int32_t i = 0; i <= 120; ++i)
        height[i] = static_cast<int8_t>(static_cast<int32_t>(random.next() % 13) - 6);
    struct Piece {
        int32_t sx, sy, tx, ty, w, h;
    };
    // Widths around the 32-cell step, and pieces ending at the last column
    // and the last row of both tables.
    const Piece pieces[] = {
        {0, 0, 0, 0, 1, 1},     {5, 3, 9, 2, 31, 4},   {0, 0, 0, 0, 32, 2},    {1, 1, 1, 1, 33, 3},
        {0, 0, 0, 0, 255, 199}, {128, 100, 0, 0, 128, 100}, {1, 1, 0, 0, 255, 199},
        {224, 190, 224, 190, 32, 10}, {200, 150, 17, 3, 56, 50}, {0, 199, 255, 199, 1, 1},
    };
    int changed = 0;
    uint16_t(&field)[field_height * field_width] = closing_state.displacement_field;
    for (const Piece& piece : pieces) {
        std::vector<uint16_t> start(field_height * field_width);
        for (uint16_t& d : start)
            d = static_cast<uint16_t>(random.next() << 1 ^ random.next());
        int32_t source = piece.sy * 256 + piece.sx, target = piece.ty * 256 + piece.tx;
        int32_t size = piece.h * 256 + piece.w;
        std::memcpy(field, start.data(), sizeof field);
        add_ripple_piece_plain(source, target, size, height);
        std::vector<uint16_t> expected(std::begin(field), std::end(field));
        std::memcpy(field, start.data(), sizeof field);
        add_ripple_piece_vector(source, target, size, height);
        std::vector<uint16_t> actual(std::begin(field), std::end(field));
        ASSERT_EQ(actual, expected) << "piece " << piece.w << "x" << piece.h << " at " << piece.tx << ", "
                                    << piece.ty;
        changed += actual != start;
    }
    // Cells far from the centre have no direction and add nothing; the
    // pieces that reach the ring must have changed the field.
    EXPECT_GE(changed, 4);
}
