// The viewer's controls around the show: keys, where the picture goes on
// the screen, pause, screenshots. None of them may change a frame or a cue.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/headless_display.h"
#include "core/display.h"
#include "core/frame_times.h"
#include "core/present.h"
#include "core/seek_control.h"
#include "core/state.h"
#include "core/timer.h"
#include "core/viewer.h"
#include "platform/clock.h"
#include "music/music.h"
#include "platform/picture_fit.h"
#include "platform/refresh_pacer.h"
#include "platform/virtual_clock.h"
#include "core/viewer_keys.h"
#include "support_data.h"
#include "support_headless.h"
#include "support_pack.h"

namespace {

PlatformEvent key(int code, bool alt = false)
{
    // Only kind, key and alt are set here; the event's other members keep what PlatformEvent gives
    // them by default.
    PlatformEvent event;
    event.kind = PlatformEventKind::key_down;
    event.key = code;
    event.alt = alt;
    return event;
}

PlatformEvent with_shift(PlatformEvent event)
{
    event.shift = true;
    return event;
}

PlatformEvent with_ctrl(PlatformEvent event)
{
    event.ctrl = true;
    return event;
}

TEST(ViewerKeys, EachKeyMapsToItsAction)
{
    struct Case {
        PlatformEvent event;
        ViewerAction action;
    };
    const Case cases[] = {
        {key(key_escape), ViewerAction::quit},
        {key(key_return, true), ViewerAction::toggle_fullscreen},
        {key(key_return), ViewerAction::none},  // Enter alone
        {key(key_f11), ViewerAction::toggle_fullscreen},
        {key(key_f11, true), ViewerAction::toggle_fullscreen},
        {key(key_p), ViewerAction::pause},
        {key(key_pause), ViewerAction::pause},
        {key(key_space), ViewerAction::pause},
        {key(key_f12), ViewerAction::screenshot},
        {key(key_print), ViewerAction::screenshot},
        {key(key_plus), ViewerAction::volume_up},
        {key(key_keypad_add), ViewerAction::volume_up},
        {key(key_up), ViewerAction::volume_up},
        {key(key_minus), ViewerAction::volume_down},
        {key(key_keypad_subtract), ViewerAction::volume_down},
        {key(key_down), ViewerAction::volume_down},
        {key(key_m), ViewerAction::mute},
        {key(key_left), ViewerAction::seek_back},
        {key(key_right), ViewerAction::seek_forward},
        {with_shift(key(key_left)), ViewerAction::seek_back_long},
        {with_shift(key(key_right)), ViewerAction::seek_forward_long},
        {with_ctrl(key(key_left)), ViewerAction::scene_previous},
        {with_ctrl(key(key_right)), ViewerAction::scene_next},
        {key(key_page_up), ViewerAction::scene_previous},
        {key(key_page_down), ViewerAction::scene_next},
        {key(key_home), ViewerAction::seek_start},
        {key(key_end), ViewerAction::none},
        {key(key_period), ViewerAction::frame_forward},
        {key(key_comma), ViewerAction::frame_back},
        {key(key_other), ViewerAction::none},
        {key(key_f1), ViewerAction::help},
        {key(key_h), ViewerAction::help},
        {key(key_a), ViewerAction::toggle_aspect},
        {key(key_i), ViewerAction::toggle_integer_scale},
        {key('B'), ViewerAction::none},
        {{PlatformEventKind::close_request, key_escape}, ViewerAction::none},  // not a key
        {{PlatformEventKind::activate, key_f12}, ViewerAction::none},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(viewer_action_for(c.event), c.action)
            << "kind " << static_cast<int>(c.event.kind) << " key " << c.event.key << " alt " << c.event.alt;
    }
}

TEST(PictureFit, CommonScreensGiveTheseRectangles)
{
    struct Case {
        int screen_w, screen_h, frame_w, frame_h;
        PictureAspect aspect;
        bool integer;
        int x, y, w, h;
    };
    const PictureAspect four_three = PictureAspect::four_three, square = PictureAspect::square;
    // The picture is centred in what is left over. For 320x200 as 4:3 on 1920x1080, a plain fit
    // takes the full height and 1080 * 4 / 3 = 1440 columns, leaving 240 on each side. With whole
    // factors it is 4 across and 5 down, 1280x1000, which leaves 320 at the sides and 40 above and
    // below.
    const Case cases[] = {
        // 640x480 is 4:3 either way: fitted, or twice/three times over.
        {1920, 1080, 640, 480, four_three, false, 240, 0, 1440, 1080},
        {1920, 1080, 640, 480, square, false, 240, 0, 1440, 1080},
        {1920, 1080, 640, 480, four_three, true, 320, 60, 1280, 960},
        {1280, 1024, 640, 480, four_three, false, 0, 32, 1280, 960},
        {1280, 1024, 640, 480, four_three, true, 0, 32, 1280, 960},
        {2560, 1440, 640, 480, four_three, false, 320, 0, 1920, 1440},
        {2560, 1440, 640, 480, four_three, true, 320, 0, 1920, 1440},
        {800, 600, 640, 480, four_three, false, 0, 0, 800, 600},
        {800, 600, 640, 480, four_three, true, 80, 60, 640, 480},
        // 320x200 as 4:3: rows 1.2 times as tall as columns are wide.
        {1920, 1080, 320, 200, four_three, false, 240, 0, 1440, 1080},
        {1920, 1080, 320, 200, square, false, 96, 0, 1728, 1080},
        {1920, 1080, 320, 200, four_three, true, 320, 40, 1280, 1000},  // 4 x 5
        {1920, 1080, 320, 200, square, true, 160, 40, 1600, 1000},      // 5 x 5
        {1280, 1024, 320, 200, four_three, false, 0, 32, 1280, 960},
        {1280, 1024, 320, 200, four_three, true, 0, 12, 1280, 1000},
        {1280, 1024, 320, 200, square, false, 0, 112, 1280, 800},
        {2560, 1440, 320, 200, four_three, false, 320, 0, 1920, 1440},
        {2560, 1440, 320, 200, four_three, true, 320, 20, 1920, 1400},  // 6 x 7
        {2560, 1440, 320, 200, square, false, 128, 0, 2304, 1440},
        {800, 600, 320, 200, four_three, false, 0, 0, 800, 600},
        {800, 600, 320, 200, four_three, true, 80, 100, 640, 400},      // 2 x 2
        // Too small for even one whole time: a plain fit, smaller than the frame.
        {400, 300, 640, 480, four_three, true, 0, 0, 400, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.screen_w << "x" << c.screen_h << " frame " << c.frame_w << "x"
                                          << c.frame_h << (c.aspect == square ? " square" : " 4:3")
                                          << (c.integer ? " integer" : ""));
        PictureFit fit = fit_picture(c.frame_w, c.frame_h, c.screen_w, c.screen_h, c.aspect, c.integer);
        EXPECT_EQ(fit.x, c.x);
        EXPECT_EQ(fit.y, c.y);
        EXPECT_EQ(fit.width, c.w);
        EXPECT_EQ(fit.height, c.h);
        // The nearest-neighbour step never leaves the linear one to enlarge,
        // and with whole factors there is nothing left for it to do.
        EXPECT_GE(fit.factor_x * c.frame_w, fit.width);
        EXPECT_GE(fit.factor_y * c.frame_h, fit.height);
        // The width test leaves out the 400x300 screen. Whole factors are asked for there too, but
        // the fitted picture is smaller than the frame, so no whole multiple of 640x480 can equal
        // it.
        if (c.integer && c.w >= c.frame_w) {
            EXPECT_EQ(fit.factor_x * c.frame_w, fit.width);
            EXPECT_EQ(fit.factor_y * c.frame_h, fit.height);
        }
    }
}

TEST(PictureFit, WindowSizeForAScale)
{
    struct Case {
        int frame_w, frame_h, scale;
        PictureAspect aspect;
        bool integer;
        int w, h;
    };
    // The scale sets the width, and the aspect gives the height: 320 * 3 = 960 columns, and 960 *
    // 3 / 4 = 720 rows as 4:3. With whole factors, 720 / 200 = 3.6 is not allowed and the rows go
    // to 4 times, 800.
    const Case cases[] = {
        {320, 200, 3, PictureAspect::four_three, false, 960, 720},
        {320, 200, 3, PictureAspect::square, false, 960, 600},
        {320, 200, 3, PictureAspect::four_three, true, 960, 800},  // rows 4 times
        {640, 480, 2, PictureAspect::four_three, false, 1280, 960},
        {640, 480, 1, PictureAspect::four_three, true, 640, 480},
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        window_size_for_scale(c.frame_w, c.frame_h, c.scale, c.aspect, c.integer, &w, &h);
        EXPECT_EQ(w, c.w) << c.frame_w << " x" << c.scale;
        EXPECT_EQ(h, c.h) << c.frame_w << " x" << c.scale;
    }
}

// --- pause ----------------------------------------------------------------------

struct Moment {
    uint32_t ms;
    uint32_t demo_clock;
    uint8_t sync;
    uint8_t first_pixel_shown;
    // Compares all four members, so two runs are equal only if time, demo clock, sync value and
    // picture agree at each frame.
    bool operator==(const Moment&) const = default;
};

// The sync callback receives nothing but the cue value, so what it hears is collected in a global.
// play_with_pause empties it at the start of a run and copies it into the result at the end.
std::vector<std::pair<uint8_t, uint32_t>> cues_heard;
void note_cue(uint32_t value)
{
    // Only the low byte of the value is kept, together with the clock's reading in milliseconds
    // when the cue arrived. Comparing these pairs between two runs therefore checks the timing of
    // the cues as well as their order.
    cues_heard.push_back({static_cast<uint8_t>(value), platform_clock_peek()});
}

struct PausedRun {
    // Holds one entry for each frame presented, taken after present_frame has returned. A run that
    // is stopped early has fewer entries than the frames asked for.
    std::vector<Moment> moments;
    std::vector<std::pair<uint8_t, uint32_t>> cues;
    uint64_t flips = 0;
    uint64_t redraws = 0;
    uint8_t stop = 0;
};

// Presents `frames` frames of the show's music headless. At frame
// `pause_at` the viewer presses P, then `idle` events arrive while paused,
// then `resume_key` (P, Pause, Space or Escape).
PausedRun play_with_pause(int frames, int pause_at, int idle, int resume_key)
{
    start_headless(320, 200);
    cues_heard.clear();
    std::string music = support_pack::built_pack() + "/BROVANEL.S3M";
    // The order matters here: the module is loaded after the music has started up, and the
    // callback needs the handle that music_play_module returns.
    music_startup();
    std::string load_warning;
    MusicModule* module = music_load_module(music.c_str(), &load_warning);
    EXPECT_NE(module, nullptr) << music;
    start_timer();
    uint32_t handle = music_play_module(module);
    music_set_sync_callback(handle, note_cue);
    // A grey ramp gives index i the colour i, i, i, so the first byte of the front buffer tells
    // which frame is showing: frame 5 reads 5. The index is a byte, so frame 256 reads 0 again,
    // but neighbouring frames still differ.
    for (int i = 0; i < 256; ++i)
        color_table[i] = static_cast<uint32_t>(i * 0x010101);
    std::vector<uint8_t> frame(64000);
    std::vector<uint32_t> true_color(640 * 480, 0);
    PausedRun run;
    // stop_requested is looked at only before a frame begins. A frame during which Escape is read
    // is still recorded below, and the loop ends after it.
    for (int i = 0; i < frames && !stop_requested; ++i) {
        std::fill(frame.begin(), frame.end(), static_cast<uint8_t>(i));
        // P, the idle events and the resume key are all queued before the frame is presented, so
        // the way out of the pause is already waiting when the pause begins. A pause_at of -1
        // matches no frame and gives the run without a pause.
        if (i == pause_at) {
            headless_push_event(key(key_p));
            for (int k = 0; k < idle; ++k)
                headless_push_event({PlatformEventKind::set_cursor, 0});
            headless_push_event(key(resume_key));
        }
        // Busy work between frames reads the tick count, as the scenes do.
        platform_ticks();
        present_frame(frame.data(), true_color.data());
        int pitch = 0;
        const uint8_t* shown = headless_front_buffer(&pitch);
        run.moments.push_back({platform_clock_peek(), demo_clock, music_sync.load(), shown[0]});
    }
    // The results are copied out before the music is taken down. The playing handle is stopped
    // before its module is freed, because the player would otherwise still be using it.
    run.cues = cues_heard;
    run.flips = headless_flip_count();
    run.redraws = headless_redraw_count();
    run.stop = stop_requested;
    music_stop_module(handle);
    music_free_module(module);
    music_close();
    return run;
}

TEST(Pause, ResumesExactlyWhereItStoppedWithEveryCueOnTime)
{
    if (support_pack::built_pack().empty())
        GTEST_SKIP() << "no asset pack built";
    // 9 s: the title's first two cues (5.76 s and 7.68 s) come after the pause.
    const int frames = 540;
    PausedRun plain = play_with_pause(frames, -1, 0, key_p);
    // Without this, two runs that heard no cues at all would compare as equal below.
    ASSERT_GE(plain.cues.size(), 2u);
    for (int resume : {key_p, key_pause, key_space}) {
        SCOPED_TRACE(resume);
        PausedRun paused = play_with_pause(frames, 120, 25, resume);
        EXPECT_TRUE(paused.moments == plain.moments) << "the show's time, clock or picture moved";
        EXPECT_EQ(paused.cues, plain.cues);
        // Redraws made during the pause are counted apart from flips, so the number of flips must
        // not grow.
        EXPECT_EQ(paused.flips, plain.flips);
        // The window was drawn again for each event read while paused.
        EXPECT_EQ(paused.redraws, 26u);
        EXPECT_FALSE(viewer_paused());
    }
}

TEST(Pause, EscapeWhilePausedEndsTheShow)
{
    if (support_pack::built_pack().empty())
        GTEST_SKIP() << "no asset pack built";
    PausedRun run = play_with_pause(200, 50, 3, key_escape);
    EXPECT_EQ(run.stop, 1);
    EXPECT_TRUE(viewer_quit_requested());
    EXPECT_FALSE(viewer_paused());
    // Frame 50 is still shown after the stop; nothing after it.
    EXPECT_EQ(run.moments.size(), 51u);
}

TEST(Pause, RealTimeStandsStillWhilePausedSoTheShowIsNotBehindAfterIt)
{
    clock_use_real();
    // Lets some show time pass first, so that the clock is stopped in the middle of a run.
    platform_sleep(20);
    clock_pause();
    uint64_t at_pause = real_clock_ns();
    // Sleeps through the standard library and not through the platform clock, which is paused.
    // Real time thus passes while real_clock_ns has to stay exactly where it was.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(real_clock_ns(), at_pause);
    EXPECT_TRUE(clock_paused());
    clock_resume();
    // The limit is 150 ms in nanoseconds, half the time slept. A clock that counted the pause
    // would be at least 300 ms on, and a slow machine still has room between the two calls.
    EXPECT_LT(real_clock_ns() - at_pause, 150000000u) << "the pause was counted as show time";
    EXPECT_LT(clock_lag_ns(), 150000000u) << "the show counts itself behind by the pause";
    clock_use_real();
}

// --- screenshots ------------------------------------------------------------------

struct RgbImage {
    int width = 0;
    int height = 0;
    // Three bytes for each pixel, red first, with the rows from the top and no padding between
    // them. This is the layout through_table produces, so the two can be compared directly.
    std::vector<uint8_t> rgb;
};

// Returns false for a file that cannot be opened, for an error reported by libpng and for any
// format other than 8-bit RGB. In that last case the size is filled in but the pixels stay 0.
bool read_rgb_png(const std::string& path, RgbImage* image)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // An error in the libpng calls below jumps back to this point with a value other than 0. The
    // jump has to be set up before the first of them, and this branch then frees the reader and
    // closes the file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    bool rgb8 = png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB && png_get_bit_depth(png, info) == 8;
    image->width = static_cast<int>(png_get_image_width(png, info));
    image->height = static_cast<int>(png_get_image_height(png, info));
    image->rgb.assign(static_cast<size_t>(image->width) * image->height * 3, 0);
    // Rows are read only for 8-bit RGB, because the buffer has room for just three bytes a pixel.
    // A row with alpha would need four and run past its place. At a width of 320 each row takes
    // 960 bytes, so row 2 starts at byte 1920.
    for (int y = 0; y < image->height && rgb8; ++y)
        png_read_row(png, image->rgb.data() + static_cast<size_t>(y) * image->width * 3, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return rgb8;
}

// The colour of each pixel of an indexed frame through a colour table.
std::vector<uint8_t> through_table(const std::vector<uint8_t>& frame, const uint32_t* table)
{
    std::vector<uint8_t> rgb;
    for (uint8_t index : frame) {
        // The top byte of an entry is dropped: 0x01123456 gives 0x12, 0x34, 0x56. The table in the
        // test below does have bits there, both from the constant it adds and from i * 7 passing
        // 255.
        uint32_t c = table[index];
        rgb.insert(rgb.end(), {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)});
    }
    return rgb;
}

TEST(Screenshot, TheFrameOnScreenAtItsOwnSizeThroughItsColourTable)
{
    struct Case {
        int display_w, display_h;
        int frame_w, frame_h;
    };
    // Each frame size on each display: the file keeps the frame's own size.
    const Case cases[] = {{640, 480, 320, 200}, {320, 200, 640, 480}, {640, 480, 640, 480}, {320, 200, 320, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.frame_w << " frame on " << c.display_w);
        start_headless(c.display_w, c.display_h);
        std::string folder = support_data::make_scratch_folder();
        ViewerSettings settings;
        settings.screenshot_folder = folder;
        set_viewer_settings(settings);
        // Colours with a component above 63: the carry shows as the display shows it.
        for (int i = 0; i < 256; ++i)
            color_table[i] = static_cast<uint32_t>((i * 7) << 16 | (255 - i) << 8 | (i * 13 & 0xFF)) | 0x01000000u;
        std::vector<uint8_t> first(static_cast<size_t>(c.frame_w) * c.frame_h);
        for (size_t i = 0; i < first.size(); ++i)
            first[i] = static_cast<uint8_t>(i * 31 + i / c.frame_w);
        std::vector<uint32_t> true_color(640 * 480, 0);
        // The frame's width chooses the call: 320 goes through present_frame, and the 640 wide
        // frames through present_hires_frame.
        auto present = [&](const std::vector<uint8_t>& f) {
            if (c.frame_w == 320)
                present_frame(f.data(), true_color.data());
            else
                present_hires_frame(f.data(), true_color.data());
        };
        present(first);
        std::vector<uint8_t> expected = through_table(first, color_table);
        // F12 is read by the pump of the next frame, before that frame is
        // flipped: the file holds the frame that was on screen.
        std::vector<uint8_t> second(first.size(), 9);
        // The table is copied before entry 9 changes. The file must show the first frame in the
        // colours it was presented with, so a screenshot that looked up the current table would
        // turn that frame's pixels of index 9 into 0x123456.
        uint32_t first_table[256];
        std::copy(std::begin(color_table), std::end(color_table), first_table);
        color_table[9] = 0x123456;
        headless_push_event(key(key_f12));
        present(second);
        std::string path = folder + "/brovanel-0001.png";
        RgbImage image;
        ASSERT_TRUE(read_rgb_png(path, &image)) << path;
        EXPECT_EQ(image.width, c.frame_w);
        EXPECT_EQ(image.height, c.frame_h);
        EXPECT_TRUE(image.rgb == through_table(first, first_table));
        // Now the second frame is on screen.
        std::string again;
        std::string error;
        // Called directly, with no key and no new frame in between, so it has to save the second
        // frame. Its number follows that of the file F12 wrote.
        ASSERT_TRUE(viewer_take_screenshot(&again, &error)) << error;
        EXPECT_EQ(again, folder + "/brovanel-0002.png");
        ASSERT_TRUE(read_rgb_png(again, &image));
        EXPECT_TRUE(image.rgb == through_table(second, color_table));
    }
}

// --- the frame on screen in real time -----------------------------------------------

// Real time on a machine whose sleeps wake on time and whose clock readings
// cost 1 us; the display keeps its last frame, and an unchanged frame's
// flip draws nothing (as a window's does when nothing around it changed).
uint64_t machine_ns = 0;
uint64_t machine_now()
{
    machine_ns += 1000;
    return machine_ns;
}
void machine_sleep(uint64_t ns)
{
    machine_ns += ns;
}
const RealTimeSource machine_time = {machine_now, machine_sleep};
bool keeps_frame()
{
    return true;
}
int unchanged_flips = 0;
bool flip_unchanged_draws_nothing()
{
    ++unchanged_flips;
    return false;
}

// The headless front buffer (32-bit, 0x00RRGGBB) as RGB bytes.
std::vector<uint8_t> screen_rgb(int width, int height)
{
    int pitch = 0;
    const uint8_t* front = headless_front_buffer(&pitch);
    std::vector<uint8_t> rgb;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = front + static_cast<ptrdiff_t>(y) * pitch + 4 * x;
            rgb.insert(rgb.end(), {p[2], p[1], p[0]});
        }
    }
    return rgb;
}

// What the window showed at the first redraw of a pause.
std::vector<uint8_t> paused_screen;
void noting_redraw()
{
    headless_display_backend()->redraw();
    if (viewer_paused() && paused_screen.empty())
        paused_screen = screen_rgb(320, 200);
}
DisplayBackend keeping_backend()
{
    DisplayBackend backend = *headless_display_backend();
    backend.keeps_frame = keeps_frame;
    backend.flip_unchanged = flip_unchanged_draws_nothing;
    backend.redraw = noting_redraw;
    return backend;
}
const DisplayBackend keeping = keeping_backend();

// The system's clock and the plain headless display again, however a case ends.
struct BackToHeadless {
    ~BackToHeadless()
    {
        frame_times_finish(&error);
        platform_display_close();
        clock_use_real_time_source(nullptr);
        clock_use_virtual(60);
        platform_use_display_backend(headless_display_backend());
    }
    std::string error;
};

// A 320x200 frame told apart from others by its fill.
std::vector<uint8_t> numbered_frame(uint8_t fill)
{
    std::vector<uint8_t> frame(64000, fill);
    for (int i = 0; i < 64000; i += 97)
        frame[i] = static_cast<uint8_t>(fill + i);
    return frame;
}

// The --frame-times lines: each frame's boundary in us, and whether it was shown.
std::vector<std::pair<uint64_t, bool>> read_frame_times(const std::string& path)
{
    std::vector<std::pair<uint64_t, bool>> lines;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        // The scene's name may be empty: the last four fields are the
        // boundary, the time shown, the making and the present.
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string word; fields >> word;)
            words.push_back(word);
        if (words.size() >= 4)
            lines.push_back({std::stoull(words[words.size() - 4]), words[words.size() - 3] != "-"});
    }
    return lines;
}

// Paused in a window and F12 pressed: the file holds the picture on screen,
// and so does the last line of --frame-times that says a frame was shown,
// whether the frame before the pause was new, equal to the one before it
// (nothing drawn), or late and left out. After the pause the next frame is
// drawn and all three move on to it together.
TEST(Screenshot, InRealTimeThePauseTheFileAndTheFrameTimesAgreeOnTheFrameOnScreen)
{
    enum class Before { new_frame, same_frame, left_out };
    const Before cases[] = {Before::new_frame, Before::same_frame, Before::left_out};
    for (Before before : cases) {
        SCOPED_TRACE(static_cast<int>(before));
        BackToHeadless restore;
        start_headless(320, 200);
        platform_display_close();
        platform_use_display_backend(&keeping);
        clock_use_real_time_source(&machine_time);
        clock_use_real(60);
        reset_refresh_pacer();
        set_present_pacing(PresentPacing::wait);
        ASSERT_TRUE(open_display(320, 200, "test"));
        unchanged_flips = 0;
        std::string folder = support_data::make_scratch_folder();
        ViewerSettings settings;
        settings.screenshot_folder = folder;
        set_viewer_settings(settings);
        std::string error;
        ASSERT_TRUE(frame_times_start(folder + "/times.txt", &error)) << error;
        for (int i = 0; i < 256; ++i)
            color_table[i] = static_cast<uint32_t>(i * 0x010203);
        std::vector<uint32_t> true_color(640 * 480, 0);
        // Each frame presented: its fill and the boundary it was made for.
        std::vector<std::pair<uint8_t, uint64_t>> made;
        auto present = [&](uint8_t fill) {
            std::vector<uint8_t> frame = numbered_frame(fill);
            present_frame(frame.data(), true_color.data());
            made.push_back({fill, virtual_clock_samples() * 1000000 / virtual_samples_per_second});
        };
        present(10);
        present(20);
        if (before == Before::left_out)
            machine_ns += 30000000;  // the machine falls behind
        present(before == Before::same_frame ? 20 : 30);
        // Which of the frames made a picture is, by its fill (-1: none).
        auto fill_of = [&](const std::vector<uint8_t>& rgb) {
            for (auto [fill, boundary] : made) {
                if (through_table(numbered_frame(fill), color_table) == rgb)
                    return static_cast<int>(fill);
            }
            return -1;
        };
        EXPECT_EQ(fill_of(screen_rgb(320, 200)), before == Before::new_frame ? 30 : 20);
        EXPECT_EQ(refresh_counts().not_shown, before == Before::left_out ? 1u : 0u);
        EXPECT_EQ(unchanged_flips, before == Before::same_frame ? 1 : 0);
        size_t lines_before_pause = made.size();

        headless_push_event(key(key_p));
        headless_push_event(key(key_f12));
        headless_push_event(key(key_p));
        paused_screen.clear();
        present(40);
        EXPECT_FALSE(viewer_paused());
        int on_screen = fill_of(paused_screen);
        RgbImage file;
        ASSERT_TRUE(read_rgb_png(folder + "/brovanel-0001.png", &file));
        int in_file = fill_of(file.rgb);
        // Now the frame after the pause is on screen: shot again.
        std::string path;
        ASSERT_TRUE(viewer_take_screenshot(&path, &error)) << error;
        RgbImage after;
        ASSERT_TRUE(read_rgb_png(path, &after));
        int on_screen_after = fill_of(screen_rgb(320, 200));

        ASSERT_TRUE(frame_times_finish(&error)) << error;
        std::vector<std::pair<uint64_t, bool>> times = read_frame_times(folder + "/times.txt");
        ASSERT_EQ(times.size(), made.size());
        // Every frame reached the screen but the one left out.
        for (size_t i = 0; i < times.size(); ++i)
            EXPECT_EQ(times[i].second, !(before == Before::left_out && i == 2)) << "line " << i;
        auto last_logged = [&](size_t lines) {
            for (size_t i = lines; i-- > 0;) {
                if (times[i].second) {
                    EXPECT_EQ(times[i].first, made[i].second) << "line " << i;
                    return static_cast<int>(made[i].first);
                }
            }
            return -1;
        };
        EXPECT_EQ(in_file, on_screen) << "F12 while paused saved another frame than the one on screen";
        EXPECT_EQ(last_logged(lines_before_pause), on_screen)
            << "--frame-times names another frame than the one on screen when the pause began";
        EXPECT_EQ(on_screen_after, 40);
        EXPECT_EQ(fill_of(after.rgb), on_screen_after);
        EXPECT_EQ(last_logged(times.size()), on_screen_after);
    }
}

TEST(Screenshot, NamesNeverOverwriteAnEarlierFile)
{
    start_headless(320, 200);
    std::string folder = support_data::make_scratch_folder();
    ViewerSettings settings;
    settings.screenshot_folder = folder;
    set_viewer_settings(settings);
    std::vector<uint8_t> frame(64000, 3);
    std::vector<uint32_t> true_color(640 * 480, 0);
    std::string path, error;
    // With no frame presented since the display was started there is nothing to save, so the call
    // must fail and not write an empty picture.
    EXPECT_FALSE(viewer_take_screenshot(&path, &error)) << "nothing shown yet";
    present_frame(frame.data(), true_color.data());
    // Files of earlier runs, one with a gap after it, and a non-PNG one.
    for (const char* name : {"/brovanel-0001.png", "/brovanel-0002.png", "/brovanel-0004.png"})
        support_data::write_file(folder + name, {'x'});
    std::vector<std::string> taken;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(viewer_take_screenshot(&path, &error)) << error;
        taken.push_back(path);
    }
    // The numbers 1, 2 and 4 are taken. The first screenshot fills the gap at 3, the next one
    // steps over 4 to 5, and the third gets 6.
    EXPECT_EQ(taken, (std::vector<std::string>{folder + "/brovanel-0003.png", folder + "/brovanel-0005.png",
                                               folder + "/brovanel-0006.png"}));
    // The earlier files are untouched.
    EXPECT_EQ(std::filesystem::file_size(folder + "/brovanel-0004.png"), 1u);
    // A folder that cannot be written gives a reason naming the file.
    settings.screenshot_folder = folder + "/missing";
    set_viewer_settings(settings);
    // No numbered file exists in a missing folder, so the name tried, and the one the reason must
    // contain, is 0001.
    EXPECT_FALSE(viewer_take_screenshot(&path, &error));
    EXPECT_NE(error.find(folder + "/missing/brovanel-0001.png"), std::string::npos) << error;
}

TEST(Viewer, VolumeStepsStayInRangeAndTheFullScreenKeyToggles)
{
    start_headless(320, 200);
    std::vector<uint32_t> true_color(640 * 480, 0);
    // The starting state is remembered and not assumed, so the checks below hold whether the
    // display begins in a window or not.
    bool fullscreen = headless_fullscreen();
    for (int i = 0; i < 12; ++i)
        headless_push_event(key(key_minus));
    headless_push_event(key(key_plus));
    headless_push_event(key(key_m));
    headless_push_event(key(key_return, true));
    // One shown frame must work through all 15 waiting events, in the order they were pushed.
    show_true_color_frame(true_color.data());
    // The twelve steps down have to stop at 0. The single step up then gives exactly one step; if
    // the volume had gone below 0 it would end lower.
    EXPECT_EQ(viewer_volume(), viewer_volume_step);
    EXPECT_TRUE(viewer_muted());
    EXPECT_NE(headless_fullscreen(), fullscreen);
    headless_push_event(key(key_f11));
    headless_push_event(key(key_up));
    show_true_color_frame(true_color.data());
    EXPECT_EQ(headless_fullscreen(), fullscreen);
    // Raising the volume continues from the level kept while muted: one step becomes two, and the
    // sound comes back on.
    EXPECT_EQ(viewer_volume(), 2 * viewer_volume_step);
    EXPECT_FALSE(viewer_muted()) << "raising the volume unmutes";
    EXPECT_EQ(stop_requested, 0);
}

// --- feedback on a display that shows it itself (a browser's page) -------------

struct Shown {
    bool paused;
    int volume;
    bool muted;
    std::string scene;
    uint32_t landings;
};
// Filled by record_state, which has no other way to reach the test. The test notes the size before
// a key and looks at what was added after it.
std::vector<Shown> states_shown;

void record_state(const ViewerState& state)
{
    states_shown.push_back({state.paused, state.volume, state.muted, state.scene, state.landings});
}

TEST(Viewer, ADisplayThatShowsFeedbackGetsEachChangeOfStateOnce)
{
    DisplayBackend showing = *headless_display_backend();
    showing.show_viewer_state = record_state;
    start_headless(320, 200);
    platform_display_close();
    platform_use_display_backend(&showing);
    open_display(320, 200, "test");
    states_shown.clear();
    std::vector<uint8_t> frame(64000, 5);
    std::vector<uint32_t> true_color(640 * 480, 0);
    // Frames with nothing new: the state goes over once.
    for (int i = 0; i < 3; ++i)
        present_frame(frame.data(), true_color.data());
    ASSERT_EQ(states_shown.size(), 1u);
    EXPECT_FALSE(states_shown[0].paused);
    EXPECT_EQ(states_shown[0].volume, 100);
    EXPECT_FALSE(states_shown[0].muted);
    // Each key that changes the state, in turn.
    struct Step {
        int key;
        bool paused;
        int volume;
        bool muted;
    };
    const Step steps[] = {
        {key_minus, false, 100 - viewer_volume_step, false},
        {key_m, false, 100 - viewer_volume_step, true},
        {key_up, false, 100, false},
    };
    for (const Step& step : steps) {
        size_t before = states_shown.size();
        headless_push_event(key(step.key));
        present_frame(frame.data(), true_color.data());
        ASSERT_EQ(states_shown.size(), before + 1) << "key " << step.key;
        EXPECT_EQ(states_shown.back().paused, step.paused);
        EXPECT_EQ(states_shown.back().volume, step.volume);
        EXPECT_EQ(states_shown.back().muted, step.muted);
    }
    // P and P again, both waiting: the first pauses, and the pause takes the
    // second from the queue and plays on.
    size_t before = states_shown.size();
    headless_push_event(key(key_p));
    headless_push_event(key(key_p));
    present_frame(frame.data(), true_color.data());
    ASSERT_GE(states_shown.size(), before + 2);
    EXPECT_TRUE(states_shown[before].paused);
    EXPECT_FALSE(states_shown.back().paused);
    // A landing the viewer did not ask for (a late start's) is not told;
    // each of the viewer's seeks is, once, as it lands (a page's address
    // follows it).
    before = states_shown.size();
    viewer_seek_landed();
    EXPECT_EQ(states_shown.size(), before) << "a late start's landing";
    for (uint32_t landing = 1; landing <= 2; ++landing) {
        viewer_act(landing == 1 ? ViewerAction::seek_forward : ViewerAction::seek_back);
        SeekRequest taken;
        ASSERT_TRUE(take_seek_request(&taken));
        stop_requested = 0;
        before = states_shown.size();
        viewer_seek_landed();
        ASSERT_EQ(states_shown.size(), before + 1) << "landing " << landing;
        EXPECT_EQ(states_shown.back().landings, landing);
        viewer_seek_landed();
        present_frame(frame.data(), true_color.data());
        EXPECT_EQ(states_shown.size(), before + 1) << "a landing is told once";
    }
    platform_display_close();
    platform_use_display_backend(headless_display_backend());
}

}  // namespace
