// The title sequence, headless, on small pictures built here: loading, the
// reveal, and the phases cued at chosen moments of virtual time.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/headless_display.h"
#include "core/failure.h"
#include "core/scene_log.h"
#include "data/gif.h"
#include "platform/clock.h"
#include "platform/virtual_clock.h"
#include "scenes/title_sequence.h"
#include "support_headless.h"
#include "support_title_gallery.h"

namespace {

constexpr int logo_w = 16;
constexpr int logo_h = 8;

// The logo: a non-grey palette, so that the reveal's greys in entry 1 are
// told apart from the logo's own entry 1.
TestPicture make_logo()
{
    TestPicture p;
    p.width = logo_w;
    p.height = logo_h;
    for (int y = 0; y < logo_h; ++y)
        for (int x = 0; x < logo_w; ++x)
            p.pixels.push_back(static_cast<uint8_t>((x + y) % 16));
    for (int i = 0; i < 256; ++i) {
        p.palette_rgb[3 * i] = static_cast<uint8_t>(i * 4);
        p.palette_rgb[3 * i + 1] = 128;
        p.palette_rgb[3 * i + 2] = static_cast<uint8_t>(255 - i * 4);
    }
    return p;
}

// Thresholds above the logo's values, except column 3 (equal) and column 4
// (one below), whose pixels never show.
TestPicture make_threshold(const TestPicture& logo)
{
    TestPicture p;
    p.width = logo_w;
    p.height = logo_h;
    for (int y = 0; y < logo_h; ++y)
        for (int x = 0; x < logo_w; ++x) {
            int v = logo.pixels[y * logo_w + x];
            int t = x == 3 ? v : x == 4 ? v - 1 : 100 + x * 9 + y;
            p.pixels.push_back(static_cast<uint8_t>(t < 0 ? 0 : t));
        }
    return p;
}

TestPicture make_backdrop(int width = 640, int height = 480)
{
    TestPicture p;
    p.width = width;
    p.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.pixels.push_back(static_cast<uint8_t>(x / 8 + y));
    for (int i = 0; i < 256; ++i) {
        p.palette_rgb[3 * i] = static_cast<uint8_t>(i);
        p.palette_rgb[3 * i + 1] = static_cast<uint8_t>(255 - i);
        p.palette_rgb[3 * i + 2] = static_cast<uint8_t>(i * 3);
    }
    return p;
}

TestPicture make_presents()
{
    TestPicture p;
    p.width = 40;
    p.height = 20;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            p.pixels.push_back(static_cast<uint8_t>((x + 2 * y) % 64 + 1));
    for (int i = 0; i < 256; ++i) {
        p.palette_rgb[3 * i] = static_cast<uint8_t>(255 - i);
        p.palette_rgb[3 * i + 1] = static_cast<uint8_t>(i);
        p.palette_rgb[3 * i + 2] = 128;
    }
    return p;
}

class TitleSequence : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        logo = make_logo();
        threshold = make_threshold(logo);
        backdrop = make_backdrop();
        presents = make_presents();
    }

    void SetUp() override
    {
        start_headless(640, 480);
        ensure_show_buffers();
        clear_load_failure();
    }

    void TearDown() override
    {
        set_virtual_clock_listener(ClockListenerSlot::music, nullptr);
        set_scene_log_enabled(false);
    }

    static std::vector<ArchiveMember> members(const char* leave_out = "", const TestPicture* backdrop_instead = nullptr)
    {
        std::vector<ArchiveMember> out;
        const std::pair<const char*, const TestPicture*> all[] = {
            {"logo1.GIF", &logo},
            {"logof.GIF", &threshold},
            {"present.GIF", backdrop_instead ? backdrop_instead : &backdrop},
            {"presents.GIF", &presents},
        };
        for (const auto& [name, picture] : all) {
            if (std::strcmp(name, leave_out) != 0)
                out.push_back({name, picture->gif()});
        }
        return out;
    }

    void load()
    {
        use_test_archive(members());
        ASSERT_TRUE(load_title_pictures()) << load_failure();
    }

    // Runs the scene between the scene log's lines; returns its result and
    // leaves the log in `log`.
    bool run_logged()
    {
        set_scene_log_enabled(true);
        ::testing::internal::CaptureStderr();
        scene_log_start("title");
        bool result = run_title_sequence();
        scene_log_end("title", result);
        log = ::testing::internal::GetCapturedStderr();
        probe_new_flip();
        return result;
    }

    // The index the reveal leaves at logo pixel (x, y): the logo's value
    // where its threshold is above it, else 0.
    static int revealed_index(int x, int y)
    {
        int v = logo.pixels[y * logo_w + x];
        return threshold.pixels[y * logo_w + x] > v ? v : 0;
    }

    static TestPicture logo, threshold, backdrop, presents;
    std::string log;
};

TestPicture TitleSequence::logo;
TestPicture TitleSequence::threshold;
TestPicture TitleSequence::backdrop;
TestPicture TitleSequence::presents;

TEST_F(TitleSequence, LoadingPlacesThePicturesAndPreparesTheSharedBuffers)
{
    std::memset(row_offsets, 0, sizeof row_offsets);
    load();
    for (int y : {0, 1, 200, 479})
        EXPECT_EQ(row_offsets[y], 640 * y);
    for (int i : {0, 1, 307199})
        EXPECT_EQ(work_frame[i], 0);
    for (int i : {0, 640 * 480 - 1})
        EXPECT_EQ(true_color_frame[i], 0u);
    EXPECT_EQ(current_color_table(), table_of(logo));
    EXPECT_EQ(std::vector<uint8_t>(palette_a, palette_a + 768), logo.palette6());
    EXPECT_EQ(std::vector<uint8_t>(palette_c, palette_c + 768), backdrop.palette6());
    EXPECT_EQ(std::vector<uint8_t>(title_state.backdrop_frame, title_state.backdrop_frame + 640 * 480), backdrop.pixels);
    // The logo and its thresholds at column 160, row 50, and nothing else.
    int logo_sum = 0, threshold_sum = 0, expected_logo = 0, expected_threshold = 0;
    for (int i = 0; i < 640 * 480; ++i) {
        logo_sum += title_state.logo_frame[i];
        threshold_sum += title_state.logo_threshold_frame[i];
        ASSERT_EQ(title_state.reveal_frame[i], 0) << i;
    }
    for (int y = 0; y < logo_h; ++y)
        for (int x = 0; x < logo_w; ++x) {
            EXPECT_EQ(title_state.logo_frame[(50 + y) * 640 + 160 + x], logo.pixels[y * logo_w + x]);
            EXPECT_EQ(title_state.logo_threshold_frame[(50 + y) * 640 + 160 + x], threshold.pixels[y * logo_w + x]);
            expected_logo += logo.pixels[y * logo_w + x];
            expected_threshold += threshold.pixels[y * logo_w + x];
        }
    EXPECT_EQ(logo_sum, expected_logo);
    EXPECT_EQ(threshold_sum, expected_threshold);
    ASSERT_NE(title_state.title_picture, nullptr);
    EXPECT_EQ(title_state.title_picture->width, 40);
    EXPECT_EQ(title_state.title_picture->height, 20);
}

TEST_F(TitleSequence, LoadingFailsNamingTheMissingOrUnfitPicture)
{
    TestPicture small_backdrop = make_backdrop(320, 200);
    struct Case {
        const char* leave_out;
        const TestPicture* backdrop_instead;
        const char* named;
    };
    const Case cases[] = {
        {"logo1.GIF", nullptr, "logo1.GIF"},
        {"logof.GIF", nullptr, "logof.GIF"},
        {"present.GIF", nullptr, "present.GIF"},
        {"presents.GIF", nullptr, "presents.GIF"},
        {"", &small_backdrop, "present.GIF"},  // fewer than 640x480 pixels
    };
    for (const Case& c : cases) {
        use_test_archive(members(c.leave_out, c.backdrop_instead));
        clear_load_failure();
        EXPECT_FALSE(load_title_pictures()) << c.named;
        EXPECT_NE(std::string(load_failure()).find(c.named), std::string::npos)
            << "missing " << c.named << ": " << load_failure();
    }
}

TEST_F(TitleSequence, RevealStartsBlackShowsOnlyPixelsBelowTheirThresholdAndDimsEntryOne)
{
    load();
    music_sync.store(4);  // already waiting when the reveal ends
    uint32_t start = platform_clock_peek();
    struct Shown {
        uint32_t ms;
        uint32_t entry1;
    };
    std::vector<Shown> shown;
    bool first_frame_black = false;
    schedule({});
    flip_probe() = [&] {
        if (shown.empty()) {
            first_frame_black = true;
            for (int y = 0; y < logo_h; ++y)
                for (int x = 0; x < logo_w; ++x)
                    first_frame_black &= shown_pixel(160 + x, 50 + y) == logo.table_entry(0);
        }
        shown.push_back({platform_clock_peek() - start, color_table[1]});
    };

    EXPECT_TRUE(run_logged());
    EXPECT_NE(log.find("end title: cue 4"), std::string::npos) << log;
    EXPECT_TRUE(first_frame_black);
    // About 1280 ms, then the last frame once more.
    uint32_t elapsed = platform_clock_peek() - start;
    EXPECT_GE(elapsed, 1280u);
    EXPECT_LE(elapsed, 1280u + 40u);

    // The last frame: each logo pixel shows its own colour if its threshold
    // is above its value, index 0 otherwise; entry 1 ends black or one grey
    // above (the last level that was not negative may be 2 or 3).
    EXPECT_LE(color_table[1], 0x00040404u);
    for (int y = 0; y < logo_h; ++y)
        for (int x = 0; x < logo_w; ++x) {
            int index = revealed_index(x, y);
            uint32_t expected = index == 1 ? color_table[1] : logo.table_entry(index);
            ASSERT_EQ(shown_pixel(160 + x, 50 + y), expected) << x << "," << y;
        }

    // Entry 1: white while the level is 128 or more (the first 640 ms), then
    // a grey that follows the level, never rising, down to black.
    ASSERT_GT(shown.size(), 60u);
    int greys = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        uint32_t e = shown[i].entry1;
        uint32_t v = e & 0xFF;
        ASSERT_EQ(e, v * 0x010101u) << shown[i].ms;
        ASSERT_EQ(v % 4, 0u);
        if (shown[i].ms < 635) {
            ASSERT_EQ(e, 0x00FCFCFCu) << shown[i].ms;
        }
        if (i > 0) {
            ASSERT_LE(e, shown[i - 1].entry1) << shown[i].ms;
            greys += e != shown[i - 1].entry1;
        }
        // Set from a reading at most two frames old.
        if (shown[i].ms >= 700 && shown[i].ms < 1270) {
            auto grey_of = [](uint32_t ms) { return static_cast<uint32_t>(reveal_level_after(ms) >> 1) * 4; };
            ASSERT_GE(v, grey_of(shown[i].ms)) << shown[i].ms;
            ASSERT_LE(v, grey_of(shown[i].ms - 34)) << shown[i].ms;
        }
    }
    EXPECT_GE(greys, 30);
}

TEST_F(TitleSequence, RevealLevelFallsOnePerFiveMilliseconds)
{
    struct Case {
        uint32_t ms;
        int32_t level;
    };
    const Case cases[] = {
        {0, 255}, {4, 255}, {5, 254}, {9, 254}, {640, 127}, {1275, 0}, {1279, 0}, {1280, -1},
        // The single-precision 0.2 is 0.20000000298...: 800000011.9 here.
        {4000000000u, 255 - 800000011},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reveal_level_after(c.ms), c.level) << c.ms;
}

// A pass of phase 1 or 2 makes a step at every poll that comes after a
// flip, so it lasts about 64 frames; cues 2.5 s apart leave each phase time
// to reach its target before the next cue.
TEST_F(TitleSequence, CuesFadeTheLogoOutThePresentsInAndTheBackdropInThenEnd)
{
    load();
    std::vector<uint32_t> table_before_2, table_before_3, table_after_3;
    uint32_t presents_shown = 0, presents_corner_shown = 0;
    std::vector<uint8_t> palette_a_before_2;
    schedule({
        cue_at(1500, 1),
        probe_at(3990,
                 [&] {
                     table_before_2 = current_color_table();
                     palette_a_before_2.assign(palette_a, palette_a + 768);
                 }),
        cue_at(4000, 2),
        probe_at(6490,
                 [&] {
                     table_before_3 = current_color_table();
                     presents_shown = shown_pixel(220 + 7, 200 + 3);
                     presents_corner_shown = shown_pixel(219, 199);
                 }),
        cue_at(6500, 3),
        probe_at(8990, [&] { table_after_3 = current_color_table(); }),
        cue_at(9000, 4),
        escape_at(30000),  // only if the scene missed its end
    });

    EXPECT_TRUE(run_logged());
    EXPECT_NE(log.find("end title: cue 4"), std::string::npos) << log;
    EXPECT_EQ(palette_a_before_2, std::vector<uint8_t>(768, 0));
    EXPECT_EQ(table_before_2, std::vector<uint32_t>(256, 0));
    // The presents picture at column 220, row 200 in its own colours.
    EXPECT_EQ(table_before_3, table_of(presents));
    EXPECT_EQ(presents_shown, presents.table_entry(presents.pixels[3 * 40 + 7]));
    EXPECT_EQ(presents_corner_shown, presents.table_entry(0));
    // Phase 3 ran once, reset the cue, and the passes then only showed the
    // backdrop again in its full colours.
    EXPECT_EQ(table_after_3, table_of(backdrop));
    EXPECT_EQ(current_color_table(), table_of(backdrop));
    EXPECT_EQ(std::vector<uint8_t>(palette_b, palette_b + 768), backdrop.palette6());
    for (auto [x, y] : {std::pair{0, 0}, {639, 479}, {100, 300}})
        EXPECT_EQ(shown_pixel(x, y), backdrop.table_entry(backdrop.pixels[y * 640 + x])) << x << "," << y;
    EXPECT_EQ(title_state.title_picture, nullptr);  // released
    EXPECT_EQ(title_state.logo_frame, nullptr);
}

// With the window inactive nothing is flipped, so polls are 1 ms apart and
// a pass of phase 1 makes a step only every 15 polls: cue 2 then finds the
// logo's palette part-way faded, and it stays so.
TEST_F(TitleSequence, CueTwoBeforeTheLogoFadeEndsLeavesItPartFaded)
{
    load();
    std::vector<uint8_t> palette_a_at_2500;
    schedule({cue_at(1500, 1), probe_at(1500, [] { headless_push_event({PlatformEventKind::deactivate, 0}); }),
              cue_at(1600, 2), probe_at(2500, [&] { palette_a_at_2500.assign(palette_a, palette_a + 768); }),
              probe_at(2600, [] { headless_push_event({PlatformEventKind::activate, 0}); }), cue_at(4000, 4),
              escape_at(20000)});
    EXPECT_TRUE(run_logged());
    // Entry 0 of the logo palette is (0, 32, 63): it lost one unit per step
    // made in the 100 ms or so of phase 1.
    int steps = 63 - palette_a[2];
    EXPECT_GE(steps, 3);
    EXPECT_LE(steps, 12);
    EXPECT_EQ(palette_a[1], 32 - steps);
    EXPECT_EQ(palette_a[0], 0);
    EXPECT_EQ(palette_a_at_2500, std::vector<uint8_t>(palette_a, palette_a + 768));
    // Phase 2 went on meanwhile and shows the presents in their colours.
    EXPECT_EQ(current_color_table(), table_of(presents));
    EXPECT_EQ(shown_pixel(220, 200), presents.table_entry(presents.pixels[0]));
}

TEST_F(TitleSequence, PhaseThreeFinishesItsSixtyFourStepsBeforeAnEndingAndKeepsALateCue)
{
    struct Case {
        const char* what;
        std::vector<TimedAction> actions;
        bool result;
    };
    const Case cases[] = {
        {"cue 4 during phase 3", {cue_at(1500, 3), cue_at(1600, 4), escape_at(20000)}, true},
        {"Escape during phase 3", {cue_at(1500, 3), escape_at(1550)}, false},
    };
    for (const Case& c : cases) {
        start_headless(640, 480);
        load();
        uint32_t start = platform_clock_peek();
        schedule(c.actions);
        EXPECT_EQ(run_logged(), c.result) << c.what;
        EXPECT_EQ(stop_requested != 0, !c.result) << c.what;
        // Not before 64 steps of at least 11 ms after the cue.
        EXPECT_GE(platform_clock_peek() - start, 1500u + 64u * 11u) << c.what;
        EXPECT_EQ(current_color_table(), table_of(backdrop)) << c.what;
        if (c.result) {
            EXPECT_EQ(music_sync.load(), 4) << c.what;
        }
    }
}

}  // namespace
