// The gallery's effects and its step, on pictures and buffers built here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/checkpoint.h"
#include "core/state.h"
#include "data/gif.h"
#include "scenes/gallery.h"

namespace {

constexpr int photo_bytes = 64000;
constexpr int frame_bytes = 640 * 480;

uint8_t background_value(int column, int row)
{
    return static_cast<uint8_t>((column * 3 + row * 7) % 251);
}

// A frame byte after a photo value was added to it.
int added(int frame_value, int photo_value)
{
    return std::min(255, frame_value + photo_value);
}

// The gallery's state in memory: a 2855x480 background whose value tells
// its column and row, eleven 320x200 photos, and the five buffers. The
// globals point at it while it lives.
class GalleryEffects : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_shared_state();
        background_pixels.resize(2855 * 480);
        for (int row = 0; row < 480; ++row)
            for (int column = 0; column < 2855; ++column)
                background_pixels[row * 2855 + column] = background_value(column, row);
        background = picture_of(background_pixels, 2855, 480);
        gallery_state.background_picture = &background;
        for (int i = 0; i < gallery_slot_count; ++i) {
            photo_pixels[i].assign(photo_bytes, 0);
            for (int j = 0; j < photo_bytes; ++j)
                photo_pixels[i][j] = static_cast<uint8_t>(20 + i * 10 + j % 7);
            photos[i] = picture_of(photo_pixels[i], 320, 200);
            gallery_state.gallery_slots[i].picture = &photos[i];
        }
        const int places[gallery_slot_count][2] = {{0, 0},    {320, 250}, {100, 150}, {20, 240},
                                                   {400, 57}, {120, 80},  {320, 200}, {125, 25},
                                                   {200, 126}, {32, 250}, {160, 140}};
        for (int i = 0; i < gallery_slot_count; ++i) {
            gallery_state.gallery_slots[i].x = places[i][0];
            gallery_state.gallery_slots[i].y = places[i][1];
        }
        frame.assign(frame_bytes, 0);
        target.assign(photo_bytes, 0);
        current.assign(photo_bytes, 0);
        front.assign(photo_bytes, 0);
        back.assign(photo_bytes, 0);
        gallery_state.gallery_frame = frame.data();
        gallery_state.photo_target = target.data();
        gallery_state.photo_current = current.data();
        gallery_state.melt_front = front.data();
        gallery_state.melt_back = back.data();
        gallery_state.scroll_position = 0;
        gallery_state.current_slot = -1;
        gallery_state.previous_slot = -1;
    }

    void TearDown() override
    {
        // The pictures and buffers were the fixture's.
        gallery_state = GalleryState();
        music_sync.store(0);
    }

    static Picture picture_of(std::vector<uint8_t>& pixels, int width, int height)
    {
        Picture picture;
        picture.width = width;
        picture.height = height;
        picture.pixel_count = width * height;
        picture.pixels = pixels.data();
        return picture;
    }

    // Frame row `row` equals the background's 640 columns from `column`.
    void expect_background_row(int row, int column) const
    {
        for (int x = 0; x < 640; ++x)
            ASSERT_EQ(frame[row * 640 + x], background_value(column + x, row)) << "row " << row << " x " << x;
    }

    // Steps with cue 5 at the first and at the tenth, and the clock on by
    // 3 hundredths a step.
    void play_steps(int count, int* made)
    {
        for (int n = 0; n < count; ++n, ++*made) {
            if (*made == 0 || *made == 9)
                music_sync.store(5);
            demo_clock = static_cast<uint32_t>(*made * 3);
            step_gallery();
        }
    }

    // The buffers as load_gallery leaves them, the melting pair in the
    // order it allocates them.
    void load_buffers_again()
    {
        for (std::vector<uint8_t>* buffer : {&frame, &target, &current, &front, &back})
            std::fill(buffer->begin(), buffer->end(), 0);
        gallery_state.gallery_frame = frame.data();
        gallery_state.photo_target = target.data();
        gallery_state.photo_current = current.data();
        gallery_state.melt_front = front.data();
        gallery_state.melt_back = back.data();
        gallery_state.scroll_position = 0;
        gallery_state.current_slot = -1;
        gallery_state.previous_slot = -1;
    }

    // Saved after `steps` steps, restored into buffers loaded again: the
    // next steps make the frames they would have made.
    void check_round_trip(int steps)
    {
        // Photo 1 bright enough to be still rising after the restore.
        for (int j = 0; j < photo_bytes; ++j)
            photo_pixels[1][j] = static_cast<uint8_t>(200 + j % 7);
        int made = 0;
        play_steps(steps, &made);
        ASSERT_EQ(gallery_state.current_slot, 1);
        StateWriter saved;
        gallery_scene_state.save(saved);
        const uint32_t clock_then = demo_clock;
        const uint8_t sync_then = music_sync.load();
        std::vector<std::vector<uint8_t>> expected;
        const int made_then = made;
        for (int n = 0; n < 3; ++n) {
            play_steps(1, &made);
            expected.push_back(frame);
        }

        load_buffers_again();
        StateReader reader = state_reader(saved.bytes);
        ASSERT_TRUE(gallery_scene_state.restore(reader));
        EXPECT_EQ(reader.at, reader.size);
        demo_clock = clock_then;  // the shared state's part of a checkpoint
        music_sync.store(sync_then);
        made = made_then;
        for (int n = 0; n < 3; ++n) {
            play_steps(1, &made);
            ASSERT_EQ(std::memcmp(frame.data(), expected[n].data(), frame_bytes), 0) << "step " << n;
        }
    }

    std::vector<uint8_t> background_pixels;
    Picture background;
    std::vector<uint8_t> photo_pixels[gallery_slot_count];
    Picture photos[gallery_slot_count];
    std::vector<uint8_t> frame, target, current, front, back;
};

TEST_F(GalleryEffects, BackgroundRowsComeFromTheColumnOfThePositionAndStayInsideThePicture)
{
    draw_gallery_background(161 * 256 + 255);  // the fraction is dropped
    for (int row : {0, 1, 240, 479})
        expect_background_row(row, 161);
    // Past the last column the position is held there, so that row 479
    // still ends inside the picture's 2855 x 480 bytes.
    draw_gallery_background(2216 * 256);
    expect_background_row(479, 2215);
    expect_background_row(0, 2215);
}

TEST_F(GalleryEffects, AddPhotoSaturatesAndRunsPastColumn639IntoTheNextRow)
{
    std::vector<uint8_t> source(photo_bytes, 0);
    source[0] = 100;
    source[1] = 56;
    source[2] = 55;
    source[300] = 9;                // row 0, column 300 of the photo
    source[199 * 320 + 319] = 1;    // its last byte
    frame[0] = 200;                 // slot 0 at (0, 0)
    frame[1] = 200;
    frame[2] = 200;
    add_photo(0, source.data());
    EXPECT_EQ(frame[0], 255);  // 300 shows 255, not 44
    EXPECT_EQ(frame[1], 255);  // 256 too
    EXPECT_EQ(frame[2], 255);  // exactly 255
    EXPECT_EQ(frame[300], 9);
    EXPECT_EQ(frame[199 * 640 + 319], 1);
    EXPECT_EQ(frame[199 * 640 + 320], 0);  // nothing beside it

    // Slot 4 at (400, 57): photo column 300 lands at column 700 of row 57,
    // which is column 60 of row 58.
    std::fill(frame.begin(), frame.end(), 0);
    add_photo(4, source.data());
    EXPECT_EQ(frame[57 * 640 + 400], 100);
    EXPECT_EQ(frame[58 * 640 + 60], 9);
    EXPECT_EQ(frame[57 * 640 + 399], 0);
    EXPECT_EQ(frame[257 * 640 + 79], 1);  // row 199 of the photo, wrapped into row 257
    int touched = 0;
    for (uint8_t v : frame)
        touched += v != 0;
    EXPECT_EQ(touched, 5);
}

TEST_F(GalleryEffects, RaisePhotoStopsOneToSixBelowTheTargetWithinFortyTwoSteps)
{
    for (int j = 0; j < photo_bytes; ++j)
        target[j] = static_cast<uint8_t>(j % 256);
    for (int step = 0; step < 41; ++step)
        raise_photo(current.data(), target.data());
    std::vector<uint8_t> after_41 = current;
    raise_photo(current.data(), target.data());
    std::vector<uint8_t> after_42 = current;
    raise_photo(current.data(), target.data());
    EXPECT_EQ(current, after_42);     // settled after 42 steps
    EXPECT_NE(after_41, after_42);    // and not before (target 255 needs all 42)
    for (int j = 0; j < photo_bytes; ++j) {
        int t = target[j];
        int c = current[j];
        if (j < 320 || j > 63360) {
            ASSERT_EQ(c, 0) << j;  // outside the rows the rise covers
        } else if (t <= 6) {
            ASSERT_EQ(c, 0) << j;
        } else {
            ASSERT_GE(t - c, 1) << j;
            ASSERT_LE(t - c, 6) << j;
            ASSERT_EQ(c % 6, 0) << j;
        }
    }
    EXPECT_EQ(current[511], 252);    // target 255
    EXPECT_EQ(current[63360], 126);  // target 128, the last byte raised
}

TEST_F(GalleryEffects, MeltAveragesNeighboursInNineBitsAndKeepsBytesWhereTheAverageIsThreeOrLess)
{
    struct Case {
        uint8_t left, right, old_back, expected;
    };
    const Case cases[] = {
        {200, 250, 7, 222},  // 450 / 2 = 225, less 3; in 8 bits it would be 94
        {255, 255, 7, 252},
        {3, 5, 77, 1},       // average 4: just above the rule
        {2, 4, 77, 77},      // average 3: back keeps its byte
        {0, 1, 9, 9},
        {7, 0, 50, 50},      // 3.5 truncates to 3
    };
    for (const Case& c : cases) {
        std::fill(front.begin(), front.end(), 0);
        std::fill(back.begin(), back.end(), 0xAA);
        for (int j : {320, 20000, 63679}) {
            front[j - 1] = c.left;
            front[j + 1] = c.right;
            back[j] = c.old_back;
        }
        melt_photo(front.data(), back.data());
        for (int j : {320, 20000, 63679})
            EXPECT_EQ(back[j], c.expected) << int(c.left) << "+" << int(c.right) << " at " << j;
        // Row 0 and the bytes from 63680 on are never written.
        EXPECT_EQ(back[319], 0xAA);
        EXPECT_EQ(back[63680], 0xAA);
        EXPECT_EQ(back[63999], 0xAA);
    }
}

// Random bytes through many steps, against the rules written as
// conditional stores, one byte at a time.
TEST_F(GalleryEffects, RaiseAndMeltMatchTheByteByByteRules)
{
    uint32_t seed = 99;
    auto draw = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<uint8_t>(seed >> 16);
    };
    for (int j = 0; j < photo_bytes; ++j) {
        target[j] = draw();
        current[j] = draw();
        front[j] = draw() & (j % 3 == 0 ? 7 : 255);  // many averages near 3
        back[j] = draw();
    }
    std::vector<uint8_t> current_expected = current, front_expected = front, back_expected = back;
    for (int step = 0; step < 5; ++step) {
        raise_photo(current.data(), target.data());
        for (int j = 320; j <= 63360; ++j)
            if (current_expected[j] < target[j] - 6)
                current_expected[j] = static_cast<uint8_t>(current_expected[j] + 6);
        ASSERT_EQ(current, current_expected) << "raise, step " << step;

        melt_photo(front.data(), back.data());
        for (int j = 320; j < 63680; ++j) {
            int s = (front_expected[j - 1] + front_expected[j + 1]) >> 1;
            if (s > 3)
                back_expected[j] = static_cast<uint8_t>(s - 3);
        }
        ASSERT_EQ(back, back_expected) << "melt, step " << step;
        std::swap(front, back);
        std::swap(front_expected, back_expected);
    }
}

TEST_F(GalleryEffects, FirstStepDrawsColumnZeroBringsInPhotoZeroAndMarksTheCue)
{
    music_sync.store(5);
    demo_clock = 300;
    step_gallery();
    EXPECT_EQ(gallery_state.current_slot, 0);
    EXPECT_EQ(gallery_state.previous_slot, -1);
    EXPECT_EQ(music_sync.load(), 241);
    EXPECT_EQ(target, photo_pixels[0]);
    EXPECT_EQ(gallery_state.scroll_position, 300 * 138);
    // Photo 0 at (0, 0) rose by one step of 6 in rows 1..198; row 0 stays
    // background.
    expect_background_row(0, 0);
    for (int x : {0, 1, 319})
        EXPECT_EQ(frame[1 * 640 + x], added(background_value(x, 1), 6)) << x;
    expect_background_row(200, 0);
    for (int x = 320; x < 640; ++x)
        ASSERT_EQ(frame[100 * 640 + x], background_value(x, 100));

    // The next step draws the background where the last step left the
    // position (column 161), and the photo one step higher.
    demo_clock = 400;
    step_gallery();
    EXPECT_EQ(gallery_state.current_slot, 0);  // 241 is no cue
    EXPECT_EQ(gallery_state.scroll_position, 400 * 138);
    expect_background_row(0, 161);
    expect_background_row(479, 161);
    EXPECT_EQ(frame[1 * 640 + 5], added(background_value(161 + 5, 1), 12));
}

TEST_F(GalleryEffects, CueAfterTheLastPhotoMeltsItThenLeavesTheBackgroundAlone)
{
    gallery_state.current_slot = 10;
    gallery_state.previous_slot = 9;
    for (int j = 0; j < photo_bytes; ++j)
        current[j] = static_cast<uint8_t>(j % 5 == 0 ? 60 : 0);
    std::vector<uint8_t> risen = current;
    std::vector<uint8_t> target_before = target;
    music_sync.store(5);
    step_gallery();
    EXPECT_EQ(gallery_state.current_slot, 11);
    EXPECT_EQ(gallery_state.previous_slot, 10);
    EXPECT_EQ(music_sync.load(), 241);
    EXPECT_EQ(target, target_before);  // no photo to bring in
    // Slot 10 at (160, 140) shows the state it had risen to, melting from it.
    EXPECT_EQ(frame[(140 + 1) * 640 + 160 + 5], added(background_value(165, 141), 60));
    EXPECT_EQ(frame[(140 + 1) * 640 + 160 + 6], background_value(166, 141));
    // The step's melt of that state is what comes next: after the swap,
    // melt_front holds it.
    EXPECT_EQ(gallery_state.melt_front[326], 27);  // neighbours 60 and 0: 30 - 3
    EXPECT_EQ(gallery_state.melt_front[325], 60);  // neighbours 0 and 0: kept

    // A further cue ends the melting: nothing but the background.
    music_sync.store(5);
    step_gallery();
    EXPECT_EQ(gallery_state.current_slot, 12);
    EXPECT_EQ(gallery_state.previous_slot, 11);
    for (int row = 0; row < 480; ++row)
        expect_background_row(row, 0);
    // And the slot counter goes on without drawing anything.
    music_sync.store(5);
    step_gallery();
    EXPECT_EQ(gallery_state.current_slot, 13);
    expect_background_row(300, 0);
}

TEST_F(GalleryEffects, ScrollColumnIsHeldAt2215OnceTheClockPasses41Seconds)
{
    struct Case {
        uint32_t clock;
        int32_t position;
    };
    const Case cases[] = {
        {4110, 4110 * 138},   // column 2215 (567180 >> 8)
        {4111, 2215 * 256},   // 567318 would be column 2216
        {60000, 2215 * 256},
    };
    for (const Case& c : cases) {
        demo_clock = c.clock;
        step_gallery();
        EXPECT_EQ(gallery_state.scroll_position, c.position) << c.clock;
        step_gallery();
        expect_background_row(479, c.position >> 8);
    }
}

// Photo 1 rising and photo 0 melting, saved after an odd and after an even
// number of melt steps: the melting pair comes back in its roles whichever
// buffer holds which, and the target from the rising slot's picture.
TEST_F(GalleryEffects, ARestoreAfterAnOddNumberOfMeltStepsStepsOnAsItWould)
{
    check_round_trip(14);
}

TEST_F(GalleryEffects, ARestoreAfterAnEvenNumberOfMeltStepsStepsOnAsItWould)
{
    check_round_trip(15);
}

TEST_F(GalleryEffects, RestoreRefusesSlotsTheCuesCannotHaveLeft)
{
    struct Case {
        const char* what;
        int32_t current, previous;
        bool cut_short, fits;
    };
    const Case cases[] = {
        {"before the first cue", -1, -1, false, true},
        {"photo 3 rising", 3, 2, false, true},
        {"past the last photo", 13, 12, false, true},
        {"cut short", 3, 2, true, false},
        {"below -1", -2, -3, false, false},
        {"a melt before any rise", -1, 0, false, false},
        {"a melt two behind", 3, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gallery_state.current_slot = c.current;
        gallery_state.previous_slot = c.previous;
        StateWriter saved;
        gallery_scene_state.save(saved);
        if (c.cut_short)
            saved.bytes.pop_back();
        StateReader reader = state_reader(saved.bytes);
        EXPECT_EQ(gallery_scene_state.restore(reader), c.fits);
    }
}

}  // namespace
