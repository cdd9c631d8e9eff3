// The on-screen display's timeline: where its bar is and what a press on it
// gives, the scene names, when it is up, that its generation follows what
// is drawn, and the pointer's presses and drags as events.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/headless_display.h"
#include "platform/osd.h"
#include "platform/osd_font.h"
#include "platform/timeline_pointer.h"

namespace {

constexpr uint32_t gold = 0xFFE8B040;        // the played part
constexpr uint32_t empty_bar = 0xFF383C44;   // the rest
constexpr uint32_t white = 0xFFFFFFFF;

// The show's scenes and their starts, as a whole run has them.
OsdTimeline show_timeline(uint32_t now_ms, bool length_known = true)
{
    OsdTimeline t;
    t.now_ms = now_ms;
    t.length_ms = length_known ? 268533 : 0;
    const char* names[] = {"title", "gallery", "tunnel", "rotating-texture", "glyph-tunnel", "object", "window",
                           "closing"};
    const uint32_t starts[] = {0, 14516, 53016, 100016, 123033, 138383, 155550, 176716};
    for (int i = 0; i < 8; ++i)
        if (length_known || starts[i] <= now_ms)
            t.marks.push_back({names[i], starts[i]});
    t.pinned = true;
    return t;
}

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    bool operator==(const Image&) const = default;
};

Image draw(uint64_t now, int width, int height)
{
    Image image{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, 0x12345678)};
    osd_draw(now, image.pixels.data(), width, height, width);
    return image;
}

// The bar as drawn: the row with the most of the bar's colours, and the
// first and last column of that colour in it.
struct Bar {
    int y = -1;
    int left = 0;
    int right = 0;  // the last column
    int head = -1;  // the playhead's last white column in that row
};

Bar find_bar(const Image& image)
{
    Bar bar;
    int best = 0;
    for (int y = 0; y < image.height; ++y) {
        int n = 0, left = image.width, right = -1, head = -1;
        for (int x = 0; x < image.width; ++x) {
            uint32_t p = image.at(x, y);
            if (p == gold || p == empty_bar) {
                ++n;
                left = std::min(left, x);
                right = std::max(right, x);
            }
            if (p == white)
                head = x;
        }
        if (n > best) {
            best = n;
            bar = {y, left, right, head};
        }
    }
    return bar;
}

// Where the bar of an overlay of width x height is, found with the playhead
// in the middle and the length known (the bar's place depends on neither).
// Leaves that timeline up.
Bar bar_of(int width, int height)
{
    osd_show_timeline(show_timeline(100000));
    return find_bar(draw(0, width, height));
}

// The ink of `text` in the font, in pixels.
int ink_of(const std::string& text)
{
    int n = 0;
    for (char c : text)
        for (int row = 0; row < osd_font_height; ++row)
            for (int bit = 0; bit < 8; ++bit)
                n += osd_glyph(c)[row] >> bit & 1;
    return n;
}

int count_in_rows(const Image& image, int y0, int y1, uint32_t color)
{
    int n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, image.height); ++y)
        for (int x = 0; x < image.width; ++x)
            n += image.at(x, y) == color;
    return n;
}

TEST(OsdTimeline, APressOnTheBarGivesTheTimeUnderItFromNoughtAtItsLeftToTheLengthAtItsRight)
{
    struct Size {
        int width, height;
    };
    const Size sizes[] = {{160, 100}, {320, 200}, {640, 480}, {960, 540}, {1279, 799}};
    for (const Size& s : sizes) {
        reset_osd();
        OsdTimeline t = show_timeline(100000);
        osd_show_timeline(t);
        Image image = draw(0, s.width, s.height);
        Bar bar = find_bar(image);
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        ASSERT_GE(bar.y, 0);
        // Across most of the width, at the bottom.
        EXPECT_GT(bar.right - bar.left, s.width * 8 / 10);
        EXPECT_GT(bar.y, s.height * 6 / 10);
        uint32_t ms = 1;
        ASSERT_TRUE(osd_timeline_time_at(0, bar.left, bar.y, s.width, s.height, &ms));
        EXPECT_EQ(ms, 0u);
        ASSERT_TRUE(osd_timeline_time_at(0, bar.right, bar.y, s.width, s.height, &ms));
        EXPECT_EQ(ms, t.length_ms);
        // A little outside the ends still hits them.
        ASSERT_TRUE(osd_timeline_time_at(0, bar.left - 2, bar.y, s.width, s.height, &ms));
        EXPECT_EQ(ms, 0u);
        ASSERT_TRUE(osd_timeline_time_at(0, bar.right + 2, bar.y, s.width, s.height, &ms));
        EXPECT_EQ(ms, t.length_ms);
        // In between, in proportion, to a pixel's worth of time.
        uint32_t pixel_ms = t.length_ms / static_cast<uint32_t>(bar.right - bar.left) + 1;
        int quarter = bar.left + (bar.right - bar.left) / 4;
        ASSERT_TRUE(osd_timeline_time_at(0, quarter, bar.y, s.width, s.height, &ms));
        EXPECT_NEAR(ms, t.length_ms / 4.0, pixel_ms);
        // The playhead is where a press would seek to now; the bar is
        // filled left of it (but for the scene starts' notches) and not
        // right of it.
        ASSERT_GT(bar.head, bar.left);
        ASSERT_TRUE(osd_timeline_time_at(0, bar.head, bar.y, s.width, s.height, &ms));
        EXPECT_NEAR(ms, t.now_ms, pixel_ms);
        int golds = 0, empties = 0;
        for (int x = bar.left; x <= bar.right; ++x) {
            uint32_t p = image.at(x, bar.y);
            if (x < bar.head - 2) {
                golds += p == gold;
                EXPECT_NE(p, empty_bar) << x;
            } else if (x > bar.head + 1) {
                empties += p == empty_bar;
                EXPECT_NE(p, gold) << x;
            }
        }
        EXPECT_GT(golds, (bar.head - bar.left) * 9 / 10);
        EXPECT_GT(empties, (bar.right - bar.head) * 9 / 10);
        // Off the bar: above it among the names, below it on the time, left
        // and right of the box, at the top of the screen.
        const int misses[][2] = {{quarter, bar.y - 10}, {quarter, bar.y + 14}, {1, bar.y}, {s.width - 2, bar.y},
                                 {quarter, 5}};
        for (const auto& miss : misses)
            EXPECT_FALSE(osd_timeline_time_at(0, miss[0], miss[1], s.width, s.height, &ms))
                << miss[0] << "," << miss[1];
        // A drag off the bar holds to its ends.
        EXPECT_EQ(osd_timeline_time_along(-50, s.width, s.height), 0u);
        EXPECT_EQ(osd_timeline_time_along(s.width + 50, s.width, s.height), t.length_ms);
    }
    reset_osd();
}

TEST(OsdTimeline, NothingIsHitWhileTheTimelineIsNotUp)
{
    reset_osd();
    Image up_image = draw(0, 320, 200);
    uint32_t ms = 0;
    // Never shown: nothing drawn, nothing hit, where the bar would be.
    EXPECT_FALSE(osd_timeline_time_at(0, 160, 170, 320, 200, &ms));
    osd_show_timeline(show_timeline(5000));
    Bar bar = find_bar(draw(0, 320, 200));
    ASSERT_GE(bar.y, 0);
    EXPECT_TRUE(osd_timeline_time_at(0, 160, bar.y, 320, 200, &ms));
    osd_hide_timeline();
    EXPECT_FALSE(osd_timeline_time_at(0, 160, bar.y, 320, 200, &ms));
    EXPECT_EQ(find_bar(draw(0, 320, 200)).y, -1);
    reset_osd();
}

TEST(OsdTimeline, TheTimeReadsMinutesSecondsAndTenthsAndAQuestionMarkForAnUnknownLength)
{
    // Only the time under the bar is white besides the playhead (and the
    // current scene's name, above the bar).
    struct Case {
        uint32_t now, length;
        std::string text;
    };
    const Case cases[] = {
        {0, 268533, "0:00.0 / 4:28.5"},
        {61999, 268533, "1:01.9 / 4:28.5"},
        {600000, 3599900, "10:00.0 / 59:59.9"},
        {83456, 0, "1:23.4 / ?"},
    };
    for (const Case& c : cases) {
        reset_osd();
        Bar bar = bar_of(320, 200);
        ASSERT_GE(bar.y, 0);
        OsdTimeline t;
        t.now_ms = c.now;
        t.length_ms = c.length;
        osd_show_timeline(t);
        Image image = draw(0, 320, 200);
        // Below the bar and the playhead's foot.
        EXPECT_EQ(count_in_rows(image, bar.y + 8, 200, white), ink_of(c.text)) << c.text;
        EXPECT_EQ(osd_content(0).timeline.now_ms, c.now);
    }
    reset_osd();
}

TEST(OsdTimeline, SceneNamesNeverOverlapAndTheCurrentScenesIsWhole)
{
    struct Case {
        int width, height;
        uint32_t now;
        bool length_known;
    };
    std::vector<Case> cases;
    for (int width : {160, 320, 640, 1279})
        for (uint32_t now : {0u, 14516u, 20000u, 110000u, 125000u, 140000u, 156000u, 200000u, 268533u})
            for (bool known : {true, false})
                cases.push_back({width, width * 5 / 8, now, known});
    for (const Case& c : cases) {
        reset_osd();
        Bar bar = bar_of(c.width, c.height);
        ASSERT_GE(bar.y, 0);
        OsdTimeline t = show_timeline(c.now, c.length_known);
        osd_show_timeline(t);
        Image image = draw(0, c.width, c.height);
        std::vector<OsdTimelineLabel> labels = osd_timeline_labels(c.width, c.height);
        SCOPED_TRACE(std::to_string(c.width) + " wide at " + std::to_string(c.now) + (c.length_known ? "" : " unknown"));
        int current = -1;
        for (size_t i = 0; i < t.marks.size(); ++i)
            if (t.marks[i].ms <= c.now)
                current = static_cast<int>(i);
        ASSERT_GE(current, 0);
        const std::string& current_name = t.marks[static_cast<size_t>(current)].name;
        int currents = 0;
        for (size_t i = 0; i < labels.size(); ++i) {
            const OsdTimelineLabel& label = labels[i];
            int end = label.x + static_cast<int>(label.text.size()) * osd_font_width;
            // Within the bar's ends, left to right, a gap between each two.
            EXPECT_GE(label.x, bar.left);
            EXPECT_LE(end, bar.right + 1);
            if (i > 0) {
                const OsdTimelineLabel& before = labels[i - 1];
                EXPECT_GT(label.x, before.x + static_cast<int>(before.text.size()) * osd_font_width) << label.text;
            }
            if (label.current) {
                ++currents;
                EXPECT_EQ(label.text, current_name);
                continue;
            }
            // A scene's name, whole or cut short with a dot, never a stub.
            bool named = false;
            for (const OsdTimelineMark& mark : t.marks)
                named |= label.text == mark.name ||
                         (label.text.size() >= 4 && label.text.back() == '.' &&
                          mark.name.rfind(label.text.substr(0, label.text.size() - 1), 0) == 0);
            EXPECT_TRUE(named) << label.text;
        }
        EXPECT_EQ(currents, 1);
        // The names drawn are these: the current one white, above the bar
        // and the playhead's top.
        EXPECT_EQ(count_in_rows(image, 0, bar.y - 2, white), ink_of(current_name));
    }
    reset_osd();
}

TEST(OsdTimeline, UpForTheMessagesTimeFromItsFirstDrawOrWhilePinnedAndOffWithNoOsdOrTheKeyHelp)
{
    reset_osd();
    const uint64_t t0 = 90000;
    OsdTimeline t = show_timeline(1000);
    t.pinned = false;
    osd_show_timeline(t);
    // Timed from the first draw that can show it.
    EXPECT_TRUE(osd_timeline_shown(t0));
    EXPECT_TRUE(osd_visible(t0 + osd_message_ms - 1));
    EXPECT_TRUE(osd_timeline_shown(t0 + osd_message_ms - 1));
    // Shown again (the pointer moved): the time starts again.
    osd_show_timeline(t);
    EXPECT_TRUE(osd_timeline_shown(t0 + osd_message_ms));
    EXPECT_TRUE(osd_timeline_shown(t0 + 2 * osd_message_ms - 1));
    EXPECT_FALSE(osd_timeline_shown(t0 + 2 * osd_message_ms));
    EXPECT_FALSE(osd_visible(t0 + 2 * osd_message_ms));
    EXPECT_FALSE(osd_content(t0 + 2 * osd_message_ms).timeline_up);
    // Pinned, it stays until hidden; unpinned again, it goes in time.
    t.pinned = true;
    osd_show_timeline(t);
    EXPECT_TRUE(osd_timeline_shown(t0 + 100 * osd_message_ms));
    EXPECT_TRUE(osd_content(t0 + 100 * osd_message_ms).timeline_up);
    t.pinned = false;
    osd_show_timeline(t);
    EXPECT_TRUE(osd_timeline_shown(t0 + 101 * osd_message_ms));
    EXPECT_FALSE(osd_timeline_shown(t0 + 102 * osd_message_ms));
    // The key help covers it; --no-osd keeps it off as it does messages.
    t.pinned = true;
    osd_show_timeline(t);
    static const std::vector<OsdHelpLine> lines = {{"Escape", "end the show"}};
    osd_show_help(&lines, "Keys");
    EXPECT_FALSE(osd_timeline_shown(t0));
    Image help = draw(t0, 320, 200);
    int opaque_at_bottom = 0;
    for (int y = 140; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            opaque_at_bottom += help.at(x, y) >> 24 ? 1 : 0;
    EXPECT_EQ(opaque_at_bottom, 0);
    osd_hide_help();
    EXPECT_TRUE(osd_timeline_shown(t0));
    osd_set_enabled(false);
    EXPECT_FALSE(osd_timeline_shown(t0));
    EXPECT_FALSE(osd_visible(t0));
    reset_osd();
}

// The generation changes exactly when the drawn image does, so that a
// window draws its overlay again only then, and not at every frame.
TEST(OsdTimeline, TheGenerationChangesExactlyWhenThePictureDoes)
{
    struct Case {
        int width, height;
        uint32_t length;
        uint32_t step;  // ms between frames
    };
    // A short show makes the playhead move by pixels within a tenth.
    const Case cases[] = {{320, 200, 10000, 7}, {640, 480, 268533, 17}, {320, 200, 0, 13}};
    for (const Case& c : cases) {
        reset_osd();
        OsdTimeline t;
        t.length_ms = c.length;
        t.marks = {{"title", 0}, {"gallery", 1234}, {"tunnel", 2345}};
        t.pinned = true;
        osd_show_timeline(t);
        Image before = draw(0, c.width, c.height);
        uint64_t generation = osd_generation(0);
        int changes = 0, unchanged = 0;
        for (uint32_t now = 0; now < 3000; now += c.step) {
            osd_set_timeline_time(now);
            uint64_t next = osd_generation(0);
            Image image = draw(0, c.width, c.height);
            bool changed = !(image == before);
            ASSERT_EQ(next != generation, changed) << "at " << now << " ms";
            changes += changed;
            unchanged += !changed;
            before = image;
            generation = next;
        }
        // Both happened: the test saw pixel steps and steps within a pixel.
        EXPECT_GT(changes, 25);
        EXPECT_GT(unchanged, 25);
        // Shown again as it is: nothing changes; with a new scene, it does.
        osd_show_timeline(osd_content(0).timeline);
        EXPECT_EQ(osd_generation(0), generation);
        OsdTimeline more = osd_content(0).timeline;
        more.marks.push_back({"rotating-texture", 2900});
        osd_show_timeline(more);
        EXPECT_NE(osd_generation(0), generation);
    }
    reset_osd();
}

// The opaque box of an image; x1 == 0 when there is none.
struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = 0, y1 = 0;
};

Box opaque_box(const Image& image)
{
    Box box;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.at(x, y) >> 24) {
                box.x0 = std::min(box.x0, x), box.y0 = std::min(box.y0, y);
                box.x1 = std::max(box.x1, x + 1), box.y1 = std::max(box.y1, y + 1);
            }
    return box;
}

TEST(OsdTimeline, AMessageAndTheProgressStayClearOfIt)
{
    for (int height : {200, 480}) {
        int width = height == 200 ? 320 : 640;
        reset_osd();
        osd_show_timeline(show_timeline(50000));
        Box timeline = opaque_box(draw(0, width, height));
        reset_osd();
        osd_show_message("Volume 70%", 70);
        Box message = opaque_box(draw(0, width, height));
        reset_osd();
        osd_show_progress("Fast-forwarding to object", 600, "glyph-tunnel (5 of 6)");
        Box progress = opaque_box(draw(0, width, height));
        ASSERT_GT(timeline.x1, 0);
        ASSERT_GT(message.x1, 0);
        ASSERT_GT(progress.x1, 0);
        EXPECT_LE(message.y1, timeline.y0) << height;
        EXPECT_LE(progress.y1, timeline.y0) << height;
        // Together, each is drawn as alone.
        reset_osd();
        osd_show_timeline(show_timeline(50000));
        osd_show_message("Volume 70%", 70);
        osd_show_progress("Fast-forwarding to object", 600, "glyph-tunnel (5 of 6)");
        Image all = draw(0, width, height);
        EXPECT_GE(find_bar(all).y, timeline.y0);
        EXPECT_EQ(count_in_rows(all, 0, message.y1, gold), 70 * 6) << "the volume bar";
    }
    reset_osd();
}

TEST(OsdTimeline, WindowPointsAreTheOverlayPixelsDrawnThere)
{
    struct Case {
        int x, y, window_w, window_h, output_w, output_h;
        int overlay_x, overlay_y;
    };
    const Case cases[] = {
        {100, 50, 640, 400, 640, 400, 100, 50},          // one to one
        {1919, 1079, 1920, 1080, 1920, 1080, 959, 539},  // scale 2
        {100, 50, 1280, 800, 2560, 1600, 50, 25},        // high density: 2 output pixels a point, scale 4
        {-1, -7, 640, 400, 640, 400, -1, -7},            // a drag outside the window
        {-1, 0, 1920, 1080, 1920, 1080, -1, 0},
    };
    for (const Case& c : cases) {
        int x = 0, y = 0;
        osd_overlay_point(c.x, c.y, c.window_w, c.window_h, c.output_w, c.output_h, &x, &y);
        EXPECT_EQ(x, c.overlay_x) << c.x << "," << c.y << " in " << c.window_w << "x" << c.window_h;
        EXPECT_EQ(y, c.overlay_y) << c.x << "," << c.y << " in " << c.window_w << "x" << c.window_h;
        OsdOverlaySize size = osd_overlay_size(c.output_w, c.output_h);
        EXPECT_EQ(size.scale, osd_scale_for(c.output_w, c.output_h));
        // The overlay covers the output, by less than one of its pixels more.
        EXPECT_GE(size.width * size.scale, c.output_w);
        EXPECT_LT((size.width - 1) * size.scale, c.output_w);
        EXPECT_GE(size.height * size.scale, c.output_h);
        EXPECT_LT((size.height - 1) * size.scale, c.output_h);
    }
}

// --- the pointer, through the headless display's pump ------------------------------

// Every event one pump hands out.
std::vector<PlatformEvent> pump()
{
    std::vector<PlatformEvent> events;
    PlatformEvent event;
    while (platform_poll_event(&event))
        events.push_back(event);
    return events;
}

class OsdTimelinePointer : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_osd();
        platform_use_display_backend(headless_display_backend());
        std::string error;
        DisplayOptions options;
        ASSERT_TRUE(platform_display_open(320, 200, "test", options, &format, &error)) << error;
        pump();  // the activation of a new window
        bar = bar_of(320, 200);
        ASSERT_GE(bar.y, 0);
    }
    void TearDown() override
    {
        platform_display_close();
        reset_osd();
    }
    uint32_t time_at(int x) const { return osd_timeline_time_along(x, 320, 200); }
    PixelFormatInfo format;
    Bar bar;
};

TEST_F(OsdTimelinePointer, APressSeeksAtOnceADragOncePerPumpToItsLatestPlaceAndTheReleaseEndsIt)
{
    int x = bar.left + 50;
    headless_push_pointer(PointerAction::press, x, bar.y);
    std::vector<PlatformEvent> events = pump();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, PlatformEventKind::timeline_seek);
    EXPECT_EQ(events[0].seek_ms, time_at(x));
    EXPECT_FALSE(events[0].seek_final);
    // Three moves in one pump, a key among them: the key, then one seek to the last.
    headless_push_pointer(PointerAction::move, x + 10, bar.y);
    PlatformEvent space;
    space.kind = PlatformEventKind::key_down;
    space.key = key_space;
    headless_push_event(space);
    headless_push_pointer(PointerAction::move, x + 20, bar.y + 30);
    headless_push_pointer(PointerAction::move, x + 30, bar.y - 100);
    events = pump();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, PlatformEventKind::key_down);
    EXPECT_EQ(events[0].key, key_space);
    EXPECT_EQ(events[1].kind, PlatformEventKind::timeline_seek);
    EXPECT_EQ(events[1].seek_ms, time_at(x + 30)) << "off the bar the drag follows the column";
    EXPECT_FALSE(events[1].seek_final);
    // Nothing moved: nothing to say.
    EXPECT_TRUE(pump().empty());
    // Past the bar's end, held to it.
    headless_push_pointer(PointerAction::move, 400, bar.y);
    events = pump();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].seek_ms, 268533u);
    // The release: a final seek where it was let go, whatever came before it.
    headless_push_pointer(PointerAction::move, x, bar.y);
    headless_push_pointer(PointerAction::release, -30, bar.y);
    events = pump();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, PlatformEventKind::timeline_seek);
    EXPECT_EQ(events[0].seek_ms, 0u);
    EXPECT_TRUE(events[0].seek_final);
    // After it, the mouse's motion is plain motion again.
    headless_push_pointer(PointerAction::move, x, bar.y);
    events = pump();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, PlatformEventKind::pointer_moved);
}

TEST_F(OsdTimelinePointer, APressElsewhereDoesNothingAndMotionIsReportedOncePerPump)
{
    const int presses[][2] = {{bar.left + 50, bar.y - 12}, {bar.left + 50, 20}, {1, bar.y}};
    for (const auto& p : presses) {
        headless_push_pointer(PointerAction::press, p[0], p[1]);
        headless_push_pointer(PointerAction::release, p[0], p[1]);
        EXPECT_TRUE(pump().empty()) << p[0] << "," << p[1];
    }
    // A press off the bar dragged onto it seeks nothing: the motion is plain.
    headless_push_pointer(PointerAction::press, bar.left + 50, 20);
    for (int y = 20; y <= bar.y; y += 10)
        headless_push_pointer(PointerAction::move, bar.left + 50, y);
    headless_push_pointer(PointerAction::release, bar.left + 50, bar.y);
    std::vector<PlatformEvent> events = pump();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, PlatformEventKind::pointer_moved);
    // Once the timeline is down, a press on where the bar was does nothing.
    osd_hide_timeline();
    headless_push_pointer(PointerAction::press, bar.left + 50, bar.y);
    headless_push_pointer(PointerAction::release, bar.left + 50, bar.y);
    EXPECT_TRUE(pump().empty());
}

TEST_F(OsdTimelinePointer, AClickIsAPressAndAFinalSeekAtTheSamePlace)
{
    int x = bar.left + (bar.right - bar.left) / 2;
    headless_push_pointer(PointerAction::press, x, bar.y + 2);
    headless_push_pointer(PointerAction::release, x, bar.y + 2);
    std::vector<PlatformEvent> events = pump();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_FALSE(events[0].seek_final);
    EXPECT_TRUE(events[1].seek_final);
    EXPECT_EQ(events[0].seek_ms, events[1].seek_ms);
    EXPECT_NEAR(events[0].seek_ms, 268533 / 2.0, 268533.0 / (bar.right - bar.left));
}

// A drag the window's release will not end (the focus went elsewhere).
TEST(OsdTimelinePointerState, ADragEndedWithoutItsReleaseGivesItsFinalSeekWhereItWas)
{
    reset_osd();
    Bar bar = bar_of(320, 200);
    ASSERT_GE(bar.y, 0);
    TimelinePointer pointer;
    PlatformEvent event;
    EXPECT_FALSE(timeline_pointer_end(&pointer, &event)) << "no drag on";
    ASSERT_TRUE(timeline_pointer_input(&pointer, {PointerAction::press, bar.left + 10, bar.y, 320, 200}, 0, &event));
    EXPECT_TRUE(timeline_pointer_dragging(pointer));
    EXPECT_FALSE(timeline_pointer_input(&pointer, {PointerAction::move, bar.left + 40, bar.y, 320, 200}, 0, &event));
    ASSERT_TRUE(timeline_pointer_end(&pointer, &event));
    EXPECT_TRUE(event.seek_final);
    EXPECT_EQ(event.seek_ms, osd_timeline_time_along(bar.left + 40, 320, 200));
    EXPECT_FALSE(timeline_pointer_dragging(pointer));
    EXPECT_FALSE(timeline_pointer_pending(&pointer, &event)) << "the drag's move went with its end";
    reset_osd();
}

}  // namespace
