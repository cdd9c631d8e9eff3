// The on-screen display: what it draws and for how long, the viewer's
// messages, the key help and the fast-forward's progress, and that none of
// it reaches a frame: the whole show played with it up (the timeline too)
// keeps its digest.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/data_folder.h"
#include "core/display.h"
#include "core/frame_digest.h"
#include "core/present.h"
#include "core/scene_log.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/viewer.h"
#include "platform/clock.h"
#include "platform/virtual_clock.h"
#include "platform/display.h"
#include "platform/headless_display.h"
#include "platform/osd.h"
#include "platform/osd_font.h"
#include "platform/terminal.h"
#include "core/viewer_keys.h"
#include "show/sequence.h"
#include "support_data.h"
#include "support_digest.h"
#include "support_headless.h"
#include "support_pack.h"

namespace {

PlatformEvent key(int code)
{
    PlatformEvent event;
    event.kind = PlatformEventKind::key_down;
    event.key = code;
    return event;
}

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

Image draw(uint64_t now, int width = 320, int height = 200)
{
    Image image{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, 0x12345678)};
    osd_draw(now, image.pixels.data(), width, height, width);
    return image;
}

// The box of the pixels that are not transparent; empty when none.
struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = 0, y1 = 0;
    bool empty() const { return x1 == 0; }
};

Box opaque_box(const Image& image)
{
    Box box;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.pixels[static_cast<size_t>(y) * image.width + x] >> 24) {
                box.x0 = std::min(box.x0, x), box.y0 = std::min(box.y0, y);
                box.x1 = std::max(box.x1, x + 1), box.y1 = std::max(box.y1, y + 1);
            }
    return box;
}

int count_color(const Image& image, uint32_t color)
{
    int n = 0;
    for (uint32_t p : image.pixels)
        n += p == color ? 1 : 0;
    return n;
}

// The white pixels of `text` drawn with the font at (x, y).
int white_pixels_of(const std::string& text)
{
    int n = 0;
    for (char c : text)
        for (int row = 0; row < osd_font_height; ++row)
            for (int bit = 0; bit < 8; ++bit)
                n += osd_glyph(c)[row] >> bit & 1;
    return n;
}

TEST(Osd, AMessageIsDrawnTopLeftForAboutTwoSecondsFromWhenItCanFirstBeSeen)
{
    reset_osd();
    const uint64_t t0 = 50000;
    EXPECT_FALSE(osd_visible(t0));
    EXPECT_TRUE(opaque_box(draw(t0)).empty()) << "nothing up: everything transparent";
    osd_show_message("Paused");
    // Given while nothing was drawn (a minimised window): timed from its first draw.
    EXPECT_TRUE(osd_visible(t0 + 10000));
    Image image = draw(t0 + 10000);
    Box box = opaque_box(image);
    ASSERT_FALSE(box.empty());
    EXPECT_LT(box.x1, 100);
    EXPECT_LT(box.y1, 40);
    EXPECT_EQ(count_color(image, 0xFFFFFFFF), white_pixels_of("Paused"));
    EXPECT_TRUE(osd_visible(t0 + 10000 + osd_message_ms - 1));
    EXPECT_FALSE(osd_visible(t0 + 10000 + osd_message_ms));
    EXPECT_EQ(osd_message(), "");
    EXPECT_TRUE(opaque_box(draw(t0 + 10000 + osd_message_ms)).empty());
}

TEST(Osd, TheBadgeStaysTopRightUntilHiddenAndGivesWayToTheHelp)
{
    reset_osd();
    const uint64_t t0 = 50000;
    osd_show_badge("Paused");
    for (int width : {320, 640}) {
        for (uint64_t later : {uint64_t{0}, uint64_t{5000}, uint64_t{600000}}) {
            ASSERT_TRUE(osd_visible(t0 + later)) << later << " ms on";
            Image image = draw(t0 + later, width, 200);
            Box box = opaque_box(image);
            ASSERT_FALSE(box.empty());
            EXPECT_GT(box.x0, width - 80) << "in the right corner";
            EXPECT_LE(box.x1, width);
            EXPECT_LT(box.y1, 40);
            EXPECT_EQ(count_color(image, 0xFFFFFFFF), white_pixels_of("Paused"));
        }
    }
    // Beside a message, both are drawn.
    osd_show_message("Volume 50%");
    EXPECT_EQ(count_color(draw(t0), 0xFFFFFFFF), white_pixels_of("Paused") + white_pixels_of("Volume 50%"));
    osd_hide_message("Volume 50%");
    // The key help says it itself.
    const std::vector<OsdHelpLine> lines = {{"P", "pause"}};
    osd_show_help(&lines, "Keys");
    EXPECT_EQ(count_color(draw(t0), 0xFFFFFFFF), white_pixels_of("P")) << "the keys alone are white";
    osd_hide_help();
    osd_set_enabled(false);
    EXPECT_FALSE(osd_visible(t0));
    osd_set_enabled(true);
    uint64_t before = osd_generation(t0);
    osd_hide_badge();
    EXPECT_NE(osd_generation(t0), before);
    EXPECT_FALSE(osd_visible(t0));
    EXPECT_TRUE(opaque_box(draw(t0)).empty());
}

// The bits set in `text`'s glyphs of a font (of `height` rows).
int glyph_pixels(const std::string& text, const uint8_t* (*glyph)(char), int height)
{
    int n = 0;
    for (char c : text)
        for (int row = 0; row < height; ++row)
            for (int bit = 0; bit < 8; ++bit)
                n += glyph(c)[row] >> bit & 1;
    return n;
}

TEST(Osd, TheKeyHelpFitsWholeInEveryWindowFromTheSmallest)
{
    // The overlay of each output size, from the smallest window (320x200)
    // up: every key and what it does drawn whole, in one font or the other.
    const std::vector<OsdHelpLine>& lines = viewer_keys_overlay_help();
    const std::string title = "Keys  (the show is paused)";
    struct Size {
        int width, height;
        bool small;  // the small font
    };
    const Size sizes[] = {{320, 200, true}, {320, 240, true}, {400, 300, true}, {480, 360, false},
                          {640, 480, false}, {1920, 1080, false}, {2560, 1440, false}};
    for (const Size& size : sizes) {
        reset_osd();
        osd_show_help(&lines, title);
        OsdOverlaySize overlay = osd_overlay_size(size.width, size.height);
        Image image = draw(0, overlay.width, overlay.height);
        Box box = opaque_box(image);
        ASSERT_FALSE(box.empty());
        EXPECT_GE(box.x0, 0);
        EXPECT_LE(box.x1, overlay.width) << size.width << "x" << size.height;
        EXPECT_LE(box.y1, overlay.height) << size.width << "x" << size.height;
        auto glyph = size.small ? osd_small_glyph : osd_glyph;
        int height = size.small ? osd_small_font_height : osd_font_height;
        int keys = 0, whats = 0;
        for (const OsdHelpLine& line : lines) {
            keys += glyph_pixels(line.keys, glyph, height);
            whats += glyph_pixels(line.what, glyph, height);
        }
        EXPECT_EQ(count_color(image, 0xFFFFFFFF), keys) << size.width << "x" << size.height << ": a key cut";
        EXPECT_EQ(count_color(image, 0xFFB8C4D0), whats) << size.width << "x" << size.height << ": a text cut";
        EXPECT_EQ(count_color(image, 0xFFE8B040), glyph_pixels(title, glyph, height));
    }
    reset_osd();
}

TEST(Osd, NoticesStayAFewSecondsFromTheirFirstDrawBrokenToTheWidth)
{
    reset_osd();
    const uint64_t t0 = 90000;
    const std::string settings = "Settings: brovanel.conf line 2 \"volume = loud\": volume takes a whole number "
                                 "from 0 to 100; the default 100 is used";
    const std::string sound = "No sound device: the music plays silently";
    // Given before anything is drawn (the settings are read before the
    // window opens), both wait for it; the same notice again is not doubled.
    osd_show_notice(settings);
    osd_show_notice(sound);
    osd_show_notice(sound);
    ASSERT_EQ(osd_notices(t0 + 60000).size(), 2u);
    Image image = draw(t0 + 60000, 320, 200);
    Box box = opaque_box(image);
    ASSERT_FALSE(box.empty());
    EXPECT_LE(box.x1, 320);
    EXPECT_LT(box.y1, 150) << "above the timeline's place";
    // Every character of both drawn: broken at spaces to the 320 pixels.
    std::string letters;
    for (char c : settings + sound)
        if (c != ' ')
            letters += c;
    EXPECT_EQ(count_color(image, 0xFFFFFFFF), white_pixels_of(letters));
    EXPECT_TRUE(osd_visible(t0 + 60000 + osd_notice_ms - 1));
    EXPECT_FALSE(osd_visible(t0 + 60000 + osd_notice_ms));
    EXPECT_TRUE(osd_notices(t0 + 60000 + osd_notice_ms).empty());
    // Off with --no-osd.
    osd_set_enabled(false);
    osd_show_notice(sound);
    EXPECT_FALSE(osd_visible(t0));
    reset_osd();
}

TEST(Osd, TheVolumeBarIsFilledByTheVolume)
{
    struct Case {
        int percent;
        int filled;  // bar pixels in the bar's colour, per row
    };
    // The bar is 100 pixels wide and 6 high.
    const Case cases[] = {{0, 0}, {10, 10}, {70, 70}, {100, 100}};
    for (const Case& c : cases) {
        reset_osd();
        osd_show_message("Volume", c.percent);
        osd_visible(0);
        Image image = draw(0);
        EXPECT_EQ(count_color(image, 0xFFE8B040), c.filled * 6) << c.percent << "%";
    }
}

TEST(Osd, OffWithNoOsdButTheKeyHelpAndTheProgressAreDrawnAllTheSame)
{
    reset_osd();
    osd_set_enabled(false);
    osd_show_message("Muted", 0);
    EXPECT_FALSE(osd_visible(0));
    EXPECT_TRUE(opaque_box(draw(0)).empty());
    static const std::vector<OsdHelpLine> lines = {{"Escape", "end the show"}};
    osd_show_help(&lines, "Keys");
    EXPECT_TRUE(osd_visible(0));
    Box help = opaque_box(draw(0, 640, 400));
    ASSERT_FALSE(help.empty());
    // In the middle of the screen.
    EXPECT_NEAR((help.x0 + help.x1) / 2, 320, 2);
    EXPECT_NEAR((help.y0 + help.y1) / 2, 200, 2);
    osd_hide_help();
    osd_show_progress("Fast-forwarding to object", 600, "tunnel (3 of 5)");
    Image progress = draw(0, 640, 400);
    EXPECT_FALSE(opaque_box(progress).empty());
    osd_hide_progress();
    EXPECT_FALSE(osd_visible(0));
    reset_osd();
}

// A page shows the same content with elements of its own: what it is
// handed follows what would be drawn, the message's time included.
TEST(Osd, TheContentForADisplayThatShowsItItselfIsWhatWouldBeDrawn)
{
    reset_osd();
    const uint64_t t0 = 70000;
    EXPECT_EQ(osd_content(t0).message, "");
    EXPECT_EQ(osd_content(t0).help, nullptr);
    EXPECT_FALSE(osd_content(t0).progress);
    osd_show_message("Volume 70%", 70);
    OsdContent up = osd_content(t0);
    EXPECT_EQ(up.message, "Volume 70%");
    EXPECT_EQ(up.bar, 70);
    EXPECT_EQ(osd_content(t0 + osd_message_ms - 1).message, "Volume 70%");
    OsdContent gone = osd_content(t0 + osd_message_ms);
    EXPECT_EQ(gone.message, "");
    EXPECT_EQ(gone.bar, -1);
    static const std::vector<OsdHelpLine> lines = {{"Escape", "end the show"}, {"M", "mute or unmute"}};
    osd_show_help(&lines, "Keys");
    osd_show_progress("Fast-forwarding to tunnel", 250, "title (1 of 3)");
    // --no-osd keeps the message off, not the help or the progress.
    osd_set_enabled(false);
    osd_show_message("Muted", 0);
    OsdContent off = osd_content(t0 + 2 * osd_message_ms);
    EXPECT_EQ(off.message, "");
    ASSERT_EQ(off.help, &lines);
    EXPECT_EQ(off.help_title, "Keys");
    EXPECT_TRUE(off.progress);
    EXPECT_EQ(off.progress_title, "Fast-forwarding to tunnel");
    EXPECT_EQ(off.permille, 250);
    EXPECT_EQ(off.progress_detail, "title (1 of 3)");
    reset_osd();
}

TEST(Osd, LongTextIsCutAtTheEdgeNotWrittenPastIt)
{
    reset_osd();
    osd_show_message(std::string(300, 'W'));
    osd_visible(0);
    // Drawn into the middle of a larger buffer: nothing may land outside.
    const int width = 64, height = 48, pitch = 200;
    std::vector<uint32_t> pixels(static_cast<size_t>(pitch) * (height + 10), 0x0BADBEEF);
    osd_draw(0, pixels.data(), width, height, pitch);
    for (int y = 0; y < height + 10; ++y)
        for (int x = 0; x < pitch; ++x)
            if (x >= width || y >= height) {
                ASSERT_EQ(pixels[static_cast<size_t>(y) * pitch + x], 0x0BADBEEFu) << x << "," << y;
            }
    reset_osd();
}

TEST(Osd, TheBigOverlayKeepsTextReadableOnLargeScreens)
{
    struct Case {
        int width, height, scale;
    };
    const Case cases[] = {{320, 240, 1}, {640, 480, 1}, {1280, 720, 1}, {1920, 1080, 2}, {3840, 2160, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(osd_scale_for(c.width, c.height), c.scale) << c.width << "x" << c.height;
}

TEST(Osd, TheFontIsTheFontToolsOutput)
{
    std::string tool = std::string(BROVANEL_BUILD_DIR) + "/tools/font/brovanel-font";
    std::string out = support_data::make_scratch_folder() + "/glyphs.cpp";
    int status = -1;
    std::string said = support_pack::run(tool + " " + out, &status);
    ASSERT_EQ(status, 0) << said;
    std::ifstream made(out), kept(std::string(BROVANEL_SOURCE_DIR) + "/src/platform/osd_font_glyphs.cpp");
    std::stringstream a, b;
    a << made.rdbuf();
    b << kept.rdbuf();
    EXPECT_EQ(a.str(), b.str()) << "src/platform/osd_font_glyphs.cpp is not what tools/font makes: run "
                                << tool << " on it";
    // Every printable character has ink, but the space.
    for (int c = osd_font_first + 1; c < osd_font_first + osd_font_char_count; ++c) {
        int ink = 0;
        for (int row = 0; row < osd_font_height; ++row)
            ink += osd_glyph(static_cast<char>(c))[row] != 0;
        EXPECT_GT(ink, 0) << static_cast<char>(c);
    }
}

// --- the viewer's messages ---------------------------------------------------------

TEST(OsdViewer, EachKeySaysWhatItDid)
{
    start_headless(320, 200);
    reset_settings();
    std::string folder = support_data::make_scratch_folder();
    ViewerSettings settings;
    settings.screenshot_folder = folder;
    set_viewer_settings(settings);
    std::vector<uint8_t> frame(64000, 7);
    std::vector<uint32_t> true_color(640 * 480, 0);
    present_frame(frame.data(), true_color.data());

    struct Case {
        int key;
        std::string message;
    };
    const Case cases[] = {
        {key_minus, "Volume 90%"}, {key_down, "Volume 80%"}, {key_m, "Muted"},
        {key_m, "Volume 80%"},     {key_plus, "Volume 90%"}, {key_f12, "Screenshot brovanel-0001.png"},
        {key_a, "Aspect: square pixels"}, {key_a, "Aspect: 4:3"}, {key_i, "Whole scale factors only"},
    };
    for (const Case& c : cases) {
        window_procedure(key(c.key));
        EXPECT_EQ(osd_message(), c.message) << "key " << c.key;
    }
    EXPECT_TRUE(current_display_options().integer_scale);
    // P: "Paused" in the corner for as long as the pause lasts (the
    // message before it stays what it was); resuming takes it down.
    window_procedure(key(key_p));
    EXPECT_EQ(osd_badge(), "Paused");
    EXPECT_TRUE(osd_visible(wall_clock_ms() + 5 * osd_message_ms));
    EXPECT_EQ(osd_badge(), "Paused");
    window_procedure(key(key_p));
    EXPECT_EQ(osd_badge(), "");
    // The key help says itself that the show is paused; hiding it plays on.
    window_procedure(key(key_h));
    EXPECT_TRUE(viewer_paused());
    window_procedure(key(key_h));
    EXPECT_EQ(osd_badge(), "");
    // F1 and H: the key help pauses the show until it is hidden.
    for (int help_key : {key_f1, key_h}) {
        window_procedure(key(help_key));
        EXPECT_TRUE(osd_help_shown());
        EXPECT_TRUE(viewer_paused());
        window_procedure(key(help_key));
        EXPECT_FALSE(osd_help_shown());
        EXPECT_FALSE(viewer_paused());
    }
    // P while the help is up plays on and takes the help down.
    window_procedure(key(key_h));
    window_procedure(key(key_p));
    EXPECT_FALSE(osd_help_shown());
    EXPECT_FALSE(viewer_paused());
    reset_display_state();
}

TEST(OsdViewer, FramesNotShownAreCountedOnScreenButGiveWayToTheViewersMessages)
{
    start_headless(320, 200);
    // A frame or two left out (a scene loading) go unsaid; the sixth within
    // a second of show time is said, with all six.
    for (int i = 0; i < 5; ++i)
        viewer_frame_not_shown();
    EXPECT_EQ(osd_message(), "");
    viewer_frame_not_shown();
    EXPECT_EQ(osd_message(), "6 frames not shown: the machine fell behind");
    viewer_frame_not_shown();
    EXPECT_EQ(osd_message(), "7 frames not shown: the machine fell behind");
    window_procedure(key(key_m));
    viewer_frame_not_shown();
    EXPECT_EQ(osd_message(), "Muted");
    // Once that is down, the count starts again: the frames left out in the
    // second so far count.
    osd_hide_message("Muted");
    viewer_frame_not_shown();
    EXPECT_EQ(osd_message(), "9 frames not shown: the machine fell behind");
    reset_display_state();
    // Frames left out a second apart never make a message.
    start_headless(320, 200);
    for (int i = 0; i < 8; ++i) {
        viewer_frame_not_shown();
        virtual_clock_advance(virtual_samples_per_second);
    }
    EXPECT_EQ(osd_message(), "");
    reset_display_state();
}

TEST(OsdViewer, TheProgressBarStepsByTheScenesBeforeTheGoal)
{
    reset_display_state();
    set_fast_forward_goal("object", 6);
    std::string title, detail;
    int permille = -1;
    reset_scene_count();
    fast_forward_progress_text(&title, &permille, &detail);
    EXPECT_EQ(title, "Fast-forwarding to object");
    EXPECT_EQ(permille, 0);
    const int expected[] = {0, 200, 400, 600, 800};
    for (int scene = 1; scene <= 5; ++scene) {
        scene_log_start(show_scene_names[scene - 1]);
        fast_forward_progress_text(&title, &permille, &detail);
        EXPECT_EQ(permille, expected[scene - 1]) << scene;
        EXPECT_EQ(detail.rfind(std::string(show_scene_names[scene - 1]) + " (" + std::to_string(scene) + " of 5)", 0),
                  0u)
            << detail;
    }
    reset_scene_count();
}

// --- the whole show with the display up --------------------------------------------

// Keys pressed at these frames of the show; the overlay is looked at on
// the frame after each.
struct Press {
    uint64_t frame;
    int key;
};
const Press presses[] = {
    {30, key_minus}, {200, key_m},   {400, key_m},    {600, key_p},   {601, key_p},  {900, key_f1},
    {2000, key_f12}, {3000, key_a},  {3400, key_i},   {5000, key_down}, {9000, key_h}, {15000, key_plus},
};
uint64_t frames_seen = 0;
int overlays_seen = 0;
int screens_unlike_frames = 0;
std::string osd_folder;
// The timeline is up from the first of these frames to the last, its time
// following the show's, with the mouse moving over it now and then.
constexpr uint64_t timeline_from = 10000, timeline_to = 11000;
int timelines_seen = 0;

// Whether the back buffer just flipped (what a capture reads) holds the
// presented frame and nothing else.
bool screen_is_the_frame()
{
    int pitch = 0;
    const uint8_t* front = headless_front_buffer(&pitch);
    for (int y = 0; y < display_height; ++y)
        if (std::memcmp(front + static_cast<ptrdiff_t>(y) * pitch, true_color_frame + y * display_width,
                        static_cast<size_t>(display_width) * 4) != 0)
            return false;
    return true;
}

// Whether the overlay's bottom rows hold anything (the timeline).
bool timeline_in_overlay()
{
    const uint32_t* overlay = headless_osd_overlay();
    for (int i = display_width * (display_height - 20); i < display_width * display_height; ++i)
        if (overlay[i] >> 24)
            return true;
    return false;
}

void show_timeline(uint64_t frame)
{
    uint32_t now = static_cast<uint32_t>(frame * 1000 / 60);
    if (frame == timeline_from) {
        OsdTimeline timeline;
        timeline.now_ms = now;
        timeline.marks = {{"title", 0}, {"gallery", 14516}, {"tunnel", 53016}, {"rotating-texture", 100016},
                          {"glyph-tunnel", 123033}, {"object", 138383}};
        timeline.pinned = true;
        osd_show_timeline(timeline);
    }
    if (frame > timeline_from && frame <= timeline_to) {
        timelines_seen += timeline_in_overlay() ? 1 : 0;
        screens_unlike_frames += screen_is_the_frame() ? 0 : 1;
    }
    if (frame > timeline_from && frame < timeline_to) {
        osd_set_timeline_time(now);
        if (frame % 50 == 0)
            headless_push_pointer(PointerAction::move, static_cast<int>(frame % 300), display_height - 20);
    }
    if (frame == timeline_to)
        osd_hide_timeline();
}

void press_keys()
{
    uint64_t frame = frames_seen++;
    show_timeline(frame);
    for (const Press& p : presses) {
        if (p.frame == frame)
            headless_push_event(key(p.key));
        if (p.frame + 1 == frame) {
            int w = display_width, h = display_height;
            const uint32_t* overlay = headless_osd_overlay();
            int opaque = 0;
            for (int i = 0; i < w * h; ++i)
                opaque += overlay[i] >> 24 ? 1 : 0;
            overlays_seen += opaque > 0 ? 1 : 0;
            screens_unlike_frames += screen_is_the_frame() ? 0 : 1;
        }
    }
}

TEST(OsdShow, TheWholeShowWithTheDisplayUpHasTheGoldenDigest)
{
    std::string pack = support_pack::built_pack();
    if (pack.empty())
        GTEST_SKIP() << "no asset pack built";
    support_digest::DigestFile golden =
        support_digest::read_digest(std::string(BROVANEL_SOURCE_DIR) + "/tests/golden/show-320x200.txt");
    ASSERT_TRUE(golden.read);
    set_data_folder(pack);
    prepare_show_again();
    reset_display_state();
    reset_settings();
    platform_use_display_backend(headless_display_backend());
    headless_skip_unseen_frames(false);
    clock_use_virtual(60);
    osd_folder = support_data::make_scratch_folder();
    ViewerSettings viewer;
    viewer.screenshot_folder = osd_folder;
    set_viewer_settings(viewer);
    std::string error;
    ASSERT_TRUE(frame_digest_start(osd_folder + "/digest.txt", &error)) << error;
    frames_seen = 0;
    overlays_seen = 0;
    screens_unlike_frames = 0;
    timelines_seen = 0;
    set_frame_shown_listener(press_keys);
    ShowSettings settings;
    settings.size = 320;
    settings.headless = true;
    EXPECT_EQ(run_show(settings), 0);
    set_frame_shown_listener(nullptr);
    ShowDigest digest;
    ASSERT_TRUE(frame_digest_finish(&digest, &error)) << error;
    char show[32], audio[64];
    std::snprintf(show, sizeof show, "%016llx", static_cast<unsigned long long>(digest.show));
    std::snprintf(audio, sizeof audio, "%016llx %llu", static_cast<unsigned long long>(digest.audio),
                  static_cast<unsigned long long>(digest.audio_frames));
    EXPECT_EQ(std::to_string(digest.frames), golden.ends["frames"]);
    EXPECT_EQ(show, golden.ends["show"]) << "the on-screen display changed a frame";
    EXPECT_EQ(audio, golden.ends["audio"]) << "a key changed the music as rendered";
    // The display was up after every key (a message, the volume bar or the help).
    EXPECT_EQ(overlays_seen, static_cast<int>(std::size(presses)));
    EXPECT_EQ(timelines_seen, static_cast<int>(timeline_to - timeline_from)) << "the timeline was up throughout";
    EXPECT_EQ(screens_unlike_frames, 0) << "the display reached the back buffer a capture reads";
    EXPECT_GT(headless_osd_draws(), 12u);
    EXPECT_TRUE(std::filesystem::exists(osd_folder + "/brovanel-0001.png"));
    reset_display_state();
    prepare_show_again();
}

}  // namespace
