// The photo gallery played headless on pictures built here: its load
// failures, the fades and the cues.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/virtual_clock.h"
#include "platform/headless_display.h"
#include "core/failure.h"
#include "core/scene_log.h"
#include "data/gif.h"
#include "scenes/gallery.h"
#include "support_headless.h"
#include "support_title_gallery.h"

namespace {

// The position in this array is the slot number: members() pairs photo_names[i] with the picture
// from make_photo(i), so "fot3.gif", the fifth name, holds the pixels of slot 4.
const char* const photo_names[gallery_slot_count] = {
    "fot1.gif", "ovalt.gif", "fot2.gif", "qek.gif", "fot3.gif", "yrno.gif",
    "fot4.gif", "pemsa.gif", "fot5.gif", "dravil.gif", "fenwur.gif",
};

// Row 479, which no photo covers, is index 200 all along, white in the
// background's palette; the other rows change with the column.
constexpr int white_index = 200;

// The height is a parameter so that the load failure test can build a picture of 479 rows, which
// then also lacks the white row.
TestPicture make_background(int height = 480)
{
    TestPicture p;
    p.width = 2855;
    p.height = height;
    // The remainder keeps the other rows at 0 to 199, so no pixel outside row 479 uses the white
    // index.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < 2855; ++x)
            p.pixels.push_back(static_cast<uint8_t>(y == 479 ? white_index : (x / 4 + y) % 200));
    // Green doubles past a byte and wraps: index 200 gives 400, stored as 144. The white entry is
    // therefore written after this ramp, which would otherwise overwrite it.
    for (int i = 0; i < 256; ++i) {
        p.palette_rgb[3 * i] = static_cast<uint8_t>(i);
        p.palette_rgb[3 * i + 1] = static_cast<uint8_t>(i * 2);
        p.palette_rgb[3 * i + 2] = static_cast<uint8_t>(255 - i);
    }
    for (int k = 0; k < 3; ++k)
        p.palette_rgb[3 * white_index + k] = 255;
    return p;
}

// A slot uses five indices from 10 + 3 * slot, so slot 10 reaches 44, far below the white index.
// Neighbouring slots overlap: slot 0 has 10 to 14, slot 1 has 13 to 17.
TestPicture make_photo(int slot, int height = 200)
{
    TestPicture p;
    p.width = 320;
    p.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < 320; ++x)
            p.pixels.push_back(static_cast<uint8_t>(10 + slot * 3 + (x + y) % 5));
    return p;
}

// Turns a six-bit palette level into the same byte in three channels. Level 63 becomes 252, so
// full white is 0xFCFCFC here, not 0xFFFFFF.
uint32_t grey(int component6)
{
    return static_cast<uint32_t>(component6 * 4) * 0x010101u;
}

class GalleryScene : public ::testing::Test {
protected:
    // The pictures are encoded once and only read by the tests. The background is also kept
    // unencoded, because the escape test compares the final colours with its palette.
    static void SetUpTestSuite()
    {
        background_gif = make_background().gif();
        background = make_background();
        for (int i = 0; i < gallery_slot_count; ++i)
            photo_gifs[i] = make_photo(i).gif();
    }

    void SetUp() override
    {
        start_headless(640, 480);
        ensure_show_buffers();
        clear_load_failure();
        // What the title sequence leaves: palette_b black, any colours.
        std::memset(palette_b, 0, 768);
    }

    // The clock listener and the log switch would outlive the test, so both are reset for the next
    // one.
    void TearDown() override
    {
        set_virtual_clock_listener(ClockListenerSlot::music, nullptr);
        set_scene_log_enabled(false);
    }

    static std::vector<ArchiveMember> members(const char* replace = "", std::vector<uint8_t> instead = {})
    {
        std::vector<ArchiveMember> out;
        for (int i = 0; i < gallery_slot_count; ++i)
            out.push_back({photo_names[i], photo_gifs[i]});
        out.push_back({"battle2.gif", background_gif});
        for (ArchiveMember& m : out) {
            if (m.name == replace)
                m.data = instead;
        }
        // This runs after the replacement, so a member given empty data is absent from the archive
        // instead of present with no bytes.
        std::erase_if(out, [](const ArchiveMember& m) { return m.data.empty(); });
        return out;
    }

    // The capture opens before the start line and closes after the end line, which is given the
    // scene's result, so `log` tells a test why the scene ended.
    bool run_logged()
    {
        set_scene_log_enabled(true);
        ::testing::internal::CaptureStderr();
        scene_log_start("gallery");
        bool result = run_gallery();
        scene_log_end("gallery", result);
        log = ::testing::internal::GetCapturedStderr();
        probe_new_flip();
        return result;
    }

    // Checks that the pointers in the gallery state are null after a run: the picture of every
    // slot, the background, the frame, both photo buffers and both melt buffers.
    static bool released()
    {
        const GalleryState& s = gallery_state;
        for (const GallerySlot& slot : s.gallery_slots)
            if (slot.picture)
                return false;
        return !s.background_picture && !s.gallery_frame && !s.photo_target && !s.photo_current && !s.melt_front &&
               !s.melt_back;
    }

    static std::vector<uint8_t> background_gif;
    static TestPicture background;
    static std::vector<uint8_t> photo_gifs[gallery_slot_count];
    std::string log;
};

std::vector<uint8_t> GalleryScene::background_gif;
TestPicture GalleryScene::background;
std::vector<uint8_t> GalleryScene::photo_gifs[gallery_slot_count];

TEST_F(GalleryScene, LoadFailureShowsErrorTwoNamesThePictureAndReleasesWhatWasLoaded)
{
    struct Case {
        const char* picture;
        std::vector<uint8_t> instead;  // empty: left out of the archive
    };
    const Case cases[] = {
        {"qek.gif", {}},
        {"battle2.gif", {}},
        {"fot3.gif", make_photo(4, 199).gif()},    // not 320x200
        {"battle2.gif", make_background(479).gif()},  // too few rows for the scroll
    };
    for (const Case& c : cases) {
        // Each case gets its own archive and a cleared failure. "battle2.gif" occurs twice, so a
        // name left over from an earlier case could satisfy the check below.
        use_test_archive(members(c.picture, c.instead));
        clear_load_failure();
        ::testing::internal::CaptureStderr();
        bool result = run_gallery();
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(result) << c.picture;
        EXPECT_NE(err.find("Error #2 \n"), std::string::npos) << err;
        EXPECT_NE(std::string(load_failure()).find(c.picture), std::string::npos) << load_failure();
        EXPECT_TRUE(released()) << c.picture;
        EXPECT_EQ(stop_requested, 0);
    }
}

TEST_F(GalleryScene, FadesInStepsThroughCuesAndFadesOutOnCueFourOverSixtyFourFrames)
{
    use_test_archive(members());
    // The colours the title sequence left: the first frame is shown in them.
    for (int i = 0; i < 256; ++i)
        color_table[i] = static_cast<uint32_t>(i) * 0x010101u;
    std::vector<uint32_t> white_row;  // pixel (5, 479) of every frame shown
    // -9 is no slot number, so the checks fail if the probe never ran. Its time, 1900, lies
    // between the cues at 1600 and 2000 and so sees the first change alone.
    int32_t slot_at_1900 = -9, previous_at_1900 = -9;
    schedule({
        cue_at(1600, 5),
        probe_at(1900,
                 [&] {
                     slot_at_1900 = gallery_state.current_slot;
                     previous_at_1900 = gallery_state.previous_slot;
                 }),
        cue_at(2000, 5),
        cue_at(2600, 4),
        escape_at(20000),  // only if the scene missed its end
    });
    flip_probe() = [&] { white_row.push_back(shown_pixel(5, 479)); };

    EXPECT_TRUE(run_logged());
    EXPECT_NE(log.find("end gallery: cue 4"), std::string::npos) << log;
    // Photo 0 came at once; the first cue moved to photo 1, the second to 2.
    EXPECT_EQ(slot_at_1900, 1);
    EXPECT_EQ(previous_at_1900, 0);
    EXPECT_EQ(gallery_state.current_slot, 2);
    EXPECT_EQ(gallery_state.previous_slot, 1);

    // First frame in the title's colours, then 64 fade-in steps up to white
    // (63 reach it, the 64th changes nothing) ...
    ASSERT_GT(white_row.size(), 64u + 64u + 2u);
    // The grey ramp loaded above turns index 200 into 0xC8C8C8, which shows that the first frame
    // came before any change of colours.
    EXPECT_EQ(white_row[0], static_cast<uint32_t>(white_index) * 0x010101u);
    for (int k = 1; k <= 64; ++k)
        EXPECT_EQ(white_row[k], grey(std::min(k, 63))) << "fade-in step " << k;
    // ... and after the loop's last white frame, exactly 64 frames down to
    // black.
    size_t n = white_row.size();
    // The last frame is n - 1, so the 64 fade-out frames start at n - 64 and n - 65 is still
    // white. Step 1 shows level 62, step 63 reaches 0 and step 64 stays there.
    EXPECT_EQ(white_row[n - 65], grey(63));
    for (int k = 1; k <= 64; ++k)
        EXPECT_EQ(white_row[n - 65 + k], grey(std::max(63 - k, 0))) << "fade-out step " << k;
    EXPECT_EQ(current_color_table(), std::vector<uint32_t>(256, 0));
    EXPECT_EQ(std::vector<uint8_t>(palette_a, palette_a + 768), std::vector<uint8_t>(768, 0));
    EXPECT_TRUE(released());
    for (int y : {0, 479})
        EXPECT_EQ(row_offsets[y], 640 * y);
}

TEST_F(GalleryScene, EscapeDuringTheLoopReturnsFalseWithoutFadingOut)
{
    use_test_archive(members());
    // The escape comes 100 before cue 4, so the run must end as a stop and not by the cue that
    // would start the fade-out.
    schedule({cue_at(1600, 5), escape_at(1800), cue_at(1900, 4)});
    uint64_t flips_at_escape = 0;
    timed_actions().push_back(probe_at(1800, [&] { flips_at_escape = headless_flip_count(); }));

    EXPECT_FALSE(run_logged());
    EXPECT_NE(log.find("end gallery: stop requested"), std::string::npos) << log;
    // Two more frames leave room for the one in progress but not for a fade of 64.
    EXPECT_LE(headless_flip_count(), flips_at_escape + 2);
    EXPECT_EQ(current_color_table(), table_of(background));
    EXPECT_EQ(std::vector<uint8_t>(palette_a, palette_a + 768), background.palette6());
    EXPECT_EQ(shown_pixel(5, 479), grey(63));
    EXPECT_TRUE(released());
}

}  // namespace
