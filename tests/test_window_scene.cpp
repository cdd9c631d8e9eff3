#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/checkpoint.h"
#include "core/state.h"
#include "scenes/window_scene.h"

namespace {

// The show's generator, kept here apart from next_random so that tests can
// predict draws.
struct Lcg {
    uint32_t state;
    uint32_t next()
    {
        state = state * 214013u + 2531011u;
        return (state >> 16) & 0x7FFFu;
    }
};

// Buffers allocated as the scene does, with a window picture owned by the
// test (handed back before the buffers are freed).
class WindowBuffers : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_shared_state();
        ASSERT_TRUE(allocate_window_buffers());
        window_pixels.assign(64000, 255);
        window.pixel_count = 64000;
        window.width = 320;
        window.height = 200;
        window.pixels = window_pixels.data();
        window_state.window_picture = &window;
        for (int32_t i = 0; i < scenery_texture_size; ++i)
            window_state.scenery_texture[i] = static_cast<uint8_t>(1 + i % 251);
        window_state.scenery_offset = 80;
        window_state.scenery_step = 2;
        window_state.active_drops = 50;
    }
    void TearDown() override
    {
        window_state.window_picture = nullptr;
        free_window_scene();
    }
    std::vector<uint8_t> window_pixels;
    Picture window;
};

TEST_F(WindowBuffers, DropCountAndSceneryOffsetFollowTheirCycles)
{
    seed_drops();
    build_warp_table(window_state.warp_table, 30);
    // Expected sequences built from their description: +2 up to 798 then
    // back to 760; the offset swings by 2 and turns after crossing 330/-10.
    int32_t expected_count = 50;
    int32_t expected_offset = 80;
    int32_t step = 2;
    bool saw_332 = false, saw_minus_12 = false, saw_760_again = false;
    for (int32_t n = 0; n < 460; ++n) {
        ASSERT_EQ(window_state.active_drops, expected_count) << "step " << n;
        ASSERT_EQ(window_state.scenery_offset, expected_offset) << "step " << n;
        std::vector<Drop> before(window_state.drops, window_state.drops + window_drop_count);
        window_scene_step();
        // Exactly the first active_drops drops moved (each falls a row or more).
        ASSERT_NE(window_state.drops[expected_count - 1].position, before[expected_count - 1].position);
        ASSERT_EQ(window_state.drops[expected_count].position, before[expected_count].position);
        ASSERT_EQ(window_state.drops[799].position, before[799].position);

        saw_332 |= expected_offset == 332;
        saw_minus_12 |= expected_offset == -12;
        saw_760_again |= n > 0 && expected_count == 760;
        expected_count = expected_count + 2 > 799 ? 760 : expected_count + 2;
        expected_offset += step;
        if (expected_offset > 330 || expected_offset < -10)
            step = -step;
    }
    EXPECT_TRUE(saw_332);
    EXPECT_TRUE(saw_minus_12);
    EXPECT_TRUE(saw_760_again);
}

TEST_F(WindowBuffers, OffsetSequenceTurnsAtTheValueThatCrossed)
{
    // 328, 330, 332, 330: the 332 that crossed is used before the turn.
    window_state.scenery_offset = 328;
    window_state.scenery_step = 2;
    seed_drops();
    std::vector<int32_t> stepped;
    for (int32_t n = 0; n < 4; ++n) {
        window_scene_step();
        stepped.push_back(window_state.scenery_offset);
    }
    EXPECT_EQ(stepped, (std::vector<int32_t>{330, 332, 330, 328}));
    window_state.scenery_offset = -8;
    window_state.scenery_step = -2;
    stepped.clear();
    for (int32_t n = 0; n < 4; ++n) {
        window_scene_step();
        stepped.push_back(window_state.scenery_offset);
    }
    EXPECT_EQ(stepped, (std::vector<int32_t>{-10, -12, -10, -8}));
}

TEST_F(WindowBuffers, SceneryCopyAtTheEndsOfTheSwingReachesNeighbouringRows)
{
    struct Case {
        int32_t offset, row, column, expected_texture_index;  // -1: a zero guard byte
    };
    const Case cases[] = {
        {80, 5, 0, 5 * 640 + 80},
        {332, 5, 319, 6 * 640 + 11},   // from the start of the row below
        {332, 5, 307, 5 * 640 + 639},
        {-12, 5, 0, 4 * 640 + 628},    // from the end of the row above
        {-12, 5, 12, 5 * 640},
        {-12, 0, 0, -1},               // before the texture
        {332, 199, 319, -1},           // after it
        {332, 199, 307, 199 * 640 + 639},
    };
    for (const Case& c : cases) {
        window_state.scenery_offset = c.offset;
        copy_scenery_view();
        uint8_t expected = c.expected_texture_index < 0 ? 0 : window_state.scenery_texture[c.expected_texture_index];
        EXPECT_EQ(window_state.scenery_view[c.row * 320 + c.column], expected)
            << "offset " << c.offset << " row " << c.row << " column " << c.column;
    }
}

TEST(WindowDrops, MoveRestartsOnlyPastTheBottom)
{
    struct Case {
        uint16_t target;       // position + sideways + fall before the checks
        bool restarts;
        uint16_t small_fix;    // expected when below 641, else 0
    };
    const Case cases[] = {
        {63360, false, 0},
        {63361, true, 0},
        {65000, true, 0},
        {640, false, 1280},
        {641, false, 0},
        {2000, false, 0},
    };
    for (const Case& c : cases) {
        for (uint32_t seed : {1u, 77u, 123456u}) {
            Lcg lcg{seed};
            int32_t sideways = static_cast<int32_t>(lcg.next() % 3) - 1;
            uint32_t restart_draw = lcg.next();
            Drop drop;
            drop.fall = 640;
            drop.position = static_cast<uint16_t>(c.target - sideways - 640);
            random_state = seed;
            move_drop(&drop);
            uint16_t expected = c.target;
            if (c.restarts)
                expected = static_cast<uint16_t>((restart_draw % 64000 + 2560) % 63360);
            else if (c.small_fix)
                expected = c.small_fix;
            EXPECT_EQ(drop.position, expected) << "target " << c.target << " seed " << seed;
            if (c.restarts) {
                EXPECT_GE(drop.position, 8 * 320);
                EXPECT_LT(drop.position, 111 * 320);
            }
        }
    }
}

TEST(WindowDrops, FallUsesOnlyItsLow16Bits)
{
    Lcg lcg{5};
    int32_t sideways = static_cast<int32_t>(lcg.next() % 3) - 1;
    Drop drop;
    drop.position = 10000;
    drop.fall = 0x10000 + 960;
    random_state = 5;
    move_drop(&drop);
    EXPECT_EQ(drop.position, 10000 + 960 + sideways);
}

TEST(WindowDrops, SeedingDrawsThreeNumbersPerDropInOrder)
{
    std::vector<Drop> seeded(window_drop_count);
    Drop* saved = window_state.drops;
    window_state.drops = seeded.data();
    random_state = 1;
    seed_drops();
    window_state.drops = saved;
    Lcg lcg{1};
    for (const Drop& d : seeded) {
        uint32_t row = lcg.next() % 180 + 8;
        uint32_t column = lcg.next() % 320;
        uint32_t fall = (lcg.next() % 6 + 1) * 320;
        ASSERT_EQ(d.position, row * 320 + column);
        ASSERT_EQ(d.fall, static_cast<int32_t>(fall));
    }
    EXPECT_EQ(random_state, lcg.state);
}

TEST(WindowDisplacement, RaisesThirteenCellsAndCapsAt30)
{
    std::vector<int8_t> map(64016, 0);
    const uint16_t p = 20 * 320 + 100;
    map[p] = 29;
    map[p + 1] = 28;
    map[p - 640] = 30;
    map[p + 319] = 7;
    raise_drop_trail(map.data(), p);
    struct Cell {
        int32_t offset;
        int8_t expected;
    };
    const Cell cells[] = {
        {0, 30},  {-1, 2},   {1, 30},   {-320, 2}, {320, 2},  {-2, 1},   {2, 1},
        {-640, 30}, {640, 1}, {-319, 1}, {319, 8},  {-321, 1}, {321, 1},
    };
    int32_t total = 0;
    for (const Cell& c : cells) {
        EXPECT_EQ(map[p + c.offset], c.expected) << "cell " << c.offset;
        total += map[p + c.offset];
    }
    int32_t all = 0;
    for (int8_t v : map)
        all += v;
    EXPECT_EQ(all, total);  // nothing else was touched

    // A drop at the lowest position allowed raises the guard cell past the map.
    raise_drop_trail(map.data(), 63360);
    EXPECT_EQ(map[64000], 1);
    raise_drop_trail(map.data(), 641);
    EXPECT_EQ(map[1], 1);
}

TEST(WindowDisplacement, RelaxWorksInPlaceOverRows1To169)
{
    std::vector<int8_t> map(64000, 0);
    const int32_t k = 10 * 320 + 10;
    map[k] = 30;
    map[319] = 30;      // row 0: never relaxed
    map[54400] = 12;    // row 170: never relaxed
    map[63000] = 20;
    relax_displacement_map(map.data());
    // Worked by hand in increasing order: the cell above and the one to the
    // left see the 30 and become 5; the centre then sees those two fives
    // (10 / 6 = 1), and the cells right and below see only that 1.
    EXPECT_EQ(map[k - 320], 5);
    EXPECT_EQ(map[k - 1], 5);
    EXPECT_EQ(map[k], 1);
    EXPECT_EQ(map[k + 1], 0);
    EXPECT_EQ(map[k + 320], 0);
    // Flat addressing: the first cell of row 1 sees the end of row 0.
    EXPECT_EQ(map[319], 30);
    EXPECT_EQ(map[320], 5);
    EXPECT_EQ(map[54399], 2);
    EXPECT_EQ(map[54400], 12);
    EXPECT_EQ(map[63000], 20);
}

// A byte above 127 in the map is a negative cell: the pass reads signed
// bytes and its division truncates towards zero. The scene keeps its cells
// 0..30, so in the show the two readings agree; here they part.
TEST_F(WindowBuffers, RelaxReadsItsCellsAsSignedBytes)
{
    int8_t* map = window_state.displacement_map;
    std::memset(map, 0, 64000);
    const int32_t k = 100 * 320 + 100;
    reinterpret_cast<uint8_t*>(map)[k] = 200;  // -56 as a signed byte
    relax_displacement_map(map);
    // Worked by hand in increasing order: the cell above sees -56 below it
    // (-56 / 6 = -9, where 200 unsigned would give 33), and the one after
    // it that -9 to its left (-9 / 6 = -1); the cell to the left of the
    // centre sees -56 to its right (-9); the centre then sees the two -9
    // (-18 / 6 = -3); the cell to its right sees -1 above and -3 to its left
    // (-4 / 6 is 0 truncated, -1 floored); below, the cell to the left sees
    // -9 above (-1), and the cell under the centre -3 above and -1 to its
    // left (0). The cells read before any of this stay 0.
    EXPECT_EQ(map[k - 320], -9);
    EXPECT_EQ(map[k - 319], -1);
    EXPECT_EQ(map[k - 1], -9);
    EXPECT_EQ(map[k], -3);
    EXPECT_EQ(map[k + 1], 0);
    EXPECT_EQ(map[k + 319], -1);
    EXPECT_EQ(map[k + 320], 0);
    EXPECT_EQ(map[k - 321], 0);
    EXPECT_EQ(map[k - 2], 0);
    int32_t nonzero = 0;
    for (int32_t i = 0; i < 64000; ++i)
        nonzero += map[i] != 0;
    EXPECT_EQ(nonzero, 5);

    // In the rows that are read and never relaxed, row 0 above the first
    // relaxed row and row 170 below the last, it counts as negative too.
    struct Edge {
        int32_t planted;
        int32_t seen_by;
    };
    for (const Edge& e : {Edge{5, 325}, Edge{170 * 320 + 50, 169 * 320 + 50}}) {
        SCOPED_TRACE(e.planted);
        std::memset(map, 0, 64000);
        reinterpret_cast<uint8_t*>(map)[e.planted] = 200;
        relax_displacement_map(map);
        EXPECT_EQ(map[e.seen_by], -9);
        EXPECT_EQ(map[e.planted], -56);  // never relaxed itself
    }
}

// The pass as written down: one cell after the other.
void relax_one_by_one(int8_t* map)
{
    for (int32_t k = 320; k < 54400; ++k)
        map[k] = static_cast<int8_t>((map[k - 320] + map[k + 320] + map[k - 1] + map[k + 1]) / 6);
}

TEST(WindowDisplacement, RelaxMatchesTheCellByCellPassOnFullMaps)
{
    // Dense maps of every level up to the cap (the show's steady state has
    // trails everywhere), and maps at the cap, where the sums are largest.
    struct MapCase {
        const char* name;
        int32_t percent_set;
    };
    // Then maps of signed bytes of every value, which the show never has:
    // all negative, and mixed, where merged divisions would part from
    // truncated ones.
    const MapCase cases[] = {{"sparse", 5},        {"half", 50},          {"full", 100},
                             {"capped", -1},       {"every byte", -2},    {"negative", -3},
                             {"a few negative", -4}};
    uint32_t seed = 12345;
    auto draw = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (const MapCase& c : cases) {
        std::vector<int8_t> map(64016, 0);
        for (int32_t i = 0; i < 64000; ++i) {
            if (c.percent_set == -1)
                map[i] = drop_trail_cap;
            else if (c.percent_set == -2)
                map[i] = static_cast<int8_t>(draw() & 0xFF);
            else if (c.percent_set == -3)
                map[i] = static_cast<int8_t>(-1 - static_cast<int32_t>(draw() % 128));
            else if (c.percent_set == -4)
                map[i] = static_cast<int8_t>(draw() % 100 < 3 ? -static_cast<int32_t>(draw() % 20) - 1
                                                              : static_cast<int32_t>(draw() % 31));
            else if (static_cast<int32_t>(draw() % 100) < c.percent_set)
                map[i] = static_cast<int8_t>(draw() % (drop_trail_cap + 1));
        }
        std::vector<int8_t> expected = map;
        for (int pass = 0; pass < 3; ++pass) {
            relax_displacement_map(map.data());
            relax_one_by_one(expected.data());
            ASSERT_TRUE(map == expected) << c.name << ", pass " << pass;
        }
    }
}

// The formula evaluated directly, for the entries checked.
uint16_t warp_entry(int32_t y, int32_t x)
{
    int32_t c = y + 15;
    double s1 = std::sin(0.031415000000000005 * c), s2 = std::sin(0.015707500000000003 * c);
    int32_t dy = static_cast<int32_t>(std::sin(0.009817187500000001 * x) * 30 * s1);
    int32_t dx = static_cast<int32_t>(std::sin(0.019634375000000003 * x) * s2 * 30);
    return static_cast<uint16_t>(static_cast<uint16_t>((c - dy) % 200 * 320 + x - dx) % 64000);
}

TEST(WindowWarp, TableAtChosenEntries)
{
    std::vector<uint16_t> table(64000, 0xFFFF);
    build_warp_table(table.data(), 30);
    struct Case {
        int32_t y, x;
        uint16_t expected;
    };
    // Column 0 has no warp: the source row is y + 15, wrapping past 199.
    const Case cases[] = {
        {5, 0, 20 * 320},  {100, 0, 115 * 320}, {184, 0, 199 * 320}, {185, 0, 0}, {194, 0, 9 * 320},
        {100, 80, 39731},  {150, 160, 61280},   {120, 40, 46422},
        {0, 100, 1374},    {4, 319, 6399},  // rows 0..4: the same formula
    };
    for (const Case& c : cases)
        EXPECT_EQ(table[c.y * 320 + c.x], c.expected) << c.y << "," << c.x;
    for (int32_t y = 0; y < 195; ++y)
        for (int32_t x = 0; x < 320; x += 7)
            ASSERT_EQ(table[y * 320 + x], warp_entry(y, x)) << y << "," << x;
    for (int32_t k = 0; k < 195 * 320; ++k)
        ASSERT_LT(table[k], 64000) << k;
    EXPECT_EQ(table[195 * 320], 0xFFFF);  // rows 195..199 are not built
}

TEST_F(WindowBuffers, WarpLeavesTheFirstBytesAndTheLastRowsAlone)
{
    build_warp_table(window_state.warp_table, 30);
    for (int32_t i = 0; i < 64000; ++i)
        window_state.scenery_view[i] = static_cast<uint8_t>(i * 13 + i / 320);
    std::memset(window_state.window_frame, 0xAB, 64000);
    warp_scenery();
    for (int32_t k = 0; k < 10; ++k)
        EXPECT_EQ(window_state.window_frame[k], 0xAB);
    EXPECT_EQ(window_state.window_frame[10], window_state.scenery_view[window_state.warp_table[10]]);
    EXPECT_EQ(window_state.window_frame[100 * 320 + 80], window_state.scenery_view[39731]);
    EXPECT_EQ(window_state.window_frame[57599], window_state.scenery_view[window_state.warp_table[57599]]);
    EXPECT_EQ(window_state.window_frame[57600], 0xAB);
    EXPECT_EQ(window_state.window_frame[63999], 0xAB);
}

TEST_F(WindowBuffers, DisplaceReadsFurtherRightAndStaysInsideAtTheEnd)
{
    for (int32_t i = 0; i < 64000; ++i)
        window_state.window_frame[i] = static_cast<uint8_t>(1 + i % 200);
    window_state.displacement_map[1000] = 7;
    window_state.displacement_map[319] = 3;     // runs into the next row (intended)
    window_state.displacement_map[63999] = 30;  // reads the zero guard past the frame
    window_state.displacement_map[63990] = 9;
    displace_view();
    EXPECT_EQ(window_state.scenery_view[999], window_state.window_frame[999]);
    EXPECT_EQ(window_state.scenery_view[1000], window_state.window_frame[1007]);
    EXPECT_EQ(window_state.scenery_view[319], window_state.window_frame[322]);
    EXPECT_EQ(window_state.scenery_view[63990], window_state.window_frame[63999]);
    EXPECT_EQ(window_state.scenery_view[63999], 0);
}

TEST_F(WindowBuffers, OverlayShowsTheSceneryOnlyWhereTheWindowIs255)
{
    for (int32_t i = 0; i < 64000; ++i)
        window_state.scenery_view[i] = static_cast<uint8_t>(100 + i % 7);
    window_pixels[0] = 0;
    window_pixels[1] = 254;
    window_pixels[2] = 255;
    window_pixels[63999] = 17;
    overlay_window();
    EXPECT_EQ(window_state.window_frame[0], 0);
    EXPECT_EQ(window_state.window_frame[1], 254);
    EXPECT_EQ(window_state.window_frame[2], window_state.scenery_view[2]);
    EXPECT_EQ(window_state.window_frame[3], window_state.scenery_view[3]);
    EXPECT_EQ(window_state.window_frame[63999], 17);
}

TEST_F(WindowBuffers, LowerRowsOfTheMapAreRaisedButNeverRelax)
{
    // A drop in row 180 leaves a trail that stays; one in row 100 fades.
    seed_drops();
    build_warp_table(window_state.warp_table, 30);
    window_state.drops[0].position = 180 * 320 + 50;
    window_state.drops[1].position = 100 * 320 + 50;
    window_state.active_drops = 2;
    window_scene_step();  // both raise their cells once, then fall on
    EXPECT_EQ(window_state.displacement_map[180 * 320 + 50], 3);
    EXPECT_EQ(window_state.displacement_map[179 * 320 + 50], 2);
    EXPECT_EQ(window_state.displacement_map[100 * 320 + 50], 3);
    for (int32_t n = 0; n < 20; ++n) {
        window_state.active_drops = 0;
        window_scene_step();
    }
    EXPECT_EQ(window_state.displacement_map[180 * 320 + 50], 3);
    EXPECT_EQ(window_state.displacement_map[179 * 320 + 50], 2);
    EXPECT_EQ(window_state.displacement_map[100 * 320 + 50], 0);
}

// The scene as a checkpoint's restore finds it: its buffers allocated and
// loaded again, the warp built, other drops seeded, the scalars as at a
// start.
void reload_window_buffers(Picture* window)
{
    window_state.window_picture = nullptr;
    free_window_scene();
    ASSERT_TRUE(allocate_window_buffers());
    window_state.window_picture = window;
    for (int32_t i = 0; i < scenery_texture_size; ++i)
        window_state.scenery_texture[i] = static_cast<uint8_t>(1 + i % 251);
    build_warp_table(window_state.warp_table, 30);
    seed_drops();
    window_state.active_drops = 50;
    window_state.scenery_offset = 80;
    window_state.scenery_step = 2;
    window_state.last = 0;
}

TEST_F(WindowBuffers, StepsAfterARestoreMakeTheFramesTheStepsWouldHaveMade)
{
    // Glass with a bar every fifth pixel: in the rows the warp leaves, the
    // trails shift the bars' colour into the glass, so those rows of the
    // frame carry something from step to step.
    for (int32_t j = 0; j < window_frame_size; ++j)
        window_pixels[j] = j % 5 == 0 ? static_cast<uint8_t>(7 + j % 3) : 255;
    seed_drops();
    build_warp_table(window_state.warp_table, 30);
    // Into the drops' cycle, the swing on its way back, trails everywhere.
    for (int32_t n = 0; n < 500; ++n)
        window_scene_step();
    ASSERT_EQ(window_state.scenery_step, -2);
    ASSERT_GE(window_state.active_drops, 760);
    // A trail in row 0, which never relaxes: the first bytes of the view
    // come from the bar at byte 5 of the last frame.
    window_state.displacement_map[1] = 4;
    window_scene_step();
    window_state.last = 123456;
    StateWriter saved;
    window_scene_state.save(saved);
    const uint32_t random_then = random_state;
    std::vector<std::vector<uint8_t>> expected;
    for (int32_t n = 0; n < 3; ++n) {
        window_scene_step();
        expected.emplace_back(window_state.window_frame, window_state.window_frame + window_frame_size);
    }

    reload_window_buffers(&window);
    StateReader reader = state_reader(saved.bytes);
    ASSERT_TRUE(window_scene_state.restore(reader));
    EXPECT_EQ(reader.at, reader.size);
    EXPECT_EQ(window_state.last, 123456u);
    random_state = random_then;  // the shared state's part of a checkpoint
    for (int32_t n = 0; n < 3; ++n) {
        window_scene_step();
        ASSERT_EQ(std::memcmp(window_state.window_frame, expected[n].data(), window_frame_size), 0) << "step " << n;
    }
}

TEST_F(WindowBuffers, RestoreRefusesAStateTheStepsCannotHaveLeft)
{
    seed_drops();
    build_warp_table(window_state.warp_table, 30);
    window_scene_step();
    struct Case {
        const char* what;
        void (*spoil)();
        bool cut_short;
    };
    const Case cases[] = {
        {"as saved", [] {}, false},
        {"cut short", [] {}, true},
        {"an odd drop count", [] { window_state.active_drops = 761; }, false},
        {"more drops than fall", [] { window_state.active_drops = 800; }, false},
        {"the swing past its turn", [] { window_state.scenery_offset = 334; }, false},
        {"a swing of 3", [] { window_state.scenery_step = 3; }, false},
        {"a drop above the trail's rows", [] { window_state.drops[7].position = 100; }, false},
        {"a drop falling 7 rows", [] { window_state.drops[7].fall = 7 * 320; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WindowState kept = window_state;
        const Drop kept_drop = window_state.drops[7];
        c.spoil();
        StateWriter saved;
        window_scene_state.save(saved);
        if (c.cut_short)
            saved.bytes.pop_back();
        window_state.active_drops = kept.active_drops;
        window_state.scenery_offset = kept.scenery_offset;
        window_state.scenery_step = kept.scenery_step;
        window_state.drops[7] = kept_drop;
        StateReader reader = state_reader(saved.bytes);
        bool fits = std::string(c.what) == "as saved";
        EXPECT_EQ(window_scene_state.restore(reader), fits);
    }
}

}  // namespace
