// The boxes that close by themselves: when they close (the limits and
// BROVANEL_BOX_SECONDS), the wait that ends on a signal, at the time given
// or unanswered and puts the signals' handling back, and the box the
// on-screen display draws in the window.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/message_box.h"
#include "platform/osd.h"
#include "platform/stop_signals.h"
#include "platform/terminal.h"

namespace {

TEST(MessageBox, ClosesAtTheFirstOfItsLimits)
{
    struct Case {
        uint64_t until_ms, unanswered_ms, opened_ms, closes_at_ms;
    };
    const Case cases[] = {
        {0, 0, 1000, 0},            // no limit: never
        {5000, 0, 1000, 5000},      // --seconds only
        {0, 2000, 1000, 3000},      // unanswered only
        {5000, 2000, 1000, 3000},   // unanswered first
        {2500, 2000, 1000, 2500},   // --seconds first
        {3000, 2000, 1000, 3000},   // both at once
    };
    for (const Case& c : cases) {
        BoxLimits limits;
        limits.until_ms = c.until_ms;
        limits.unanswered_ms = c.unanswered_ms;
        EXPECT_EQ(box_closes_at_ms(limits, c.opened_ms), c.closes_at_ms)
            << c.until_ms << " " << c.unanswered_ms;
    }
}

TEST(MessageBox, BoxSecondsTakesWholeSecondsFromOneToADay)
{
    const std::pair<const char*, uint64_t> cases[] = {
        {"2", 2000},       {"86400", 86400000}, {"0", default_box_unanswered_ms},
        {"86401", default_box_unanswered_ms},   {"-1", default_box_unanswered_ms},
        {"2s", default_box_unanswered_ms},      {"", default_box_unanswered_ms},
        {" 3", default_box_unanswered_ms},      {"99999999999999999999999", default_box_unanswered_ms},
    };
    for (const auto& [text, ms] : cases) {
        setenv("BROVANEL_BOX_SECONDS", text, 1);
        EXPECT_EQ(box_unanswered_ms(), ms) << '"' << text << '"';
    }
    unsetenv("BROVANEL_BOX_SECONDS");
    EXPECT_EQ(box_unanswered_ms(), default_box_unanswered_ms);
}

// A box that nobody answers, except as `answer_at` says: raises SIGTERM or
// answers at that look.
struct FakeBox {
    int looks = 0;
    int signal_at = 0;  // 0: never
    int answer_at = 0;  // 0: never
};

bool look_at_fake(void* context, BoxEnd* end)
{
    FakeBox& box = *static_cast<FakeBox*>(context);
    ++box.looks;
    if (box.signal_at == box.looks)
        raise(SIGTERM);
    if (box.answer_at == box.looks) {
        *end = BoxEnd::answered;
        return true;
    }
    return false;
}

bool default_handler(int signal_number)
{
    struct sigaction now = {};
    sigaction(signal_number, nullptr, &now);
    return now.sa_handler == SIG_DFL;
}

TEST(MessageBox, TheWaitEndsOnASignalAtTheTimeGivenOrUnanswered)
{
    struct Case {
        const char* name;
        int signal_at, answer_at;
        uint64_t until_from_now_ms, unanswered_ms;
        BoxEnd end;
    };
    const Case cases[] = {
        {"answered", 0, 3, 0, 0, BoxEnd::answered},
        {"SIGTERM", 3, 0, 0, 0, BoxEnd::stop_signal},
        {"--seconds", 0, 0, 30, 0, BoxEnd::time_limit},
        {"unanswered", 0, 0, 0, 30, BoxEnd::unanswered},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(default_handler(SIGTERM) && default_handler(SIGINT));
        FakeBox box;
        box.signal_at = c.signal_at;
        box.answer_at = c.answer_at;
        BoxLimits limits;
        limits.until_ms = c.until_from_now_ms ? wall_clock_ms() + c.until_from_now_ms : 0;
        limits.unanswered_ms = c.unanswered_ms;
        EXPECT_EQ(wait_for_box(limits, look_at_fake, &box), c.end) << c.name;
        // The signals end the process again, as before the box.
        EXPECT_TRUE(default_handler(SIGTERM) && default_handler(SIGINT)) << c.name;
        if (c.end == BoxEnd::stop_signal) {
            EXPECT_EQ(stop_signal_received(), SIGTERM);
            EXPECT_EQ(box_end_text(c.end, limits), "SIGTERM came");
        }
        stop_signals_catch();  // forgets the signal
        stop_signals_release();
    }
}

TEST(MessageBox, ASignalBeforeTheBoxEndsItsWaitAtOnce)
{
    stop_signals_catch();
    raise(SIGINT);
    FakeBox box;
    BoxLimits limits;
    limits.unanswered_ms = 5000;  // a fault ends the wait all the same
    EXPECT_EQ(wait_for_box(limits, look_at_fake, &box), BoxEnd::stop_signal);
    EXPECT_EQ(box.looks, 1);
    EXPECT_EQ(box_end_text(BoxEnd::stop_signal, limits), "SIGINT came");
    stop_signals_catch();
    stop_signals_release();
}

TEST(MessageBox, TheUnansweredLineNamesTheBound)
{
    BoxLimits limits;
    limits.unanswered_ms = 2000;
    EXPECT_EQ(box_end_text(BoxEnd::unanswered, limits), "nobody answered it in 2 s");
    EXPECT_EQ(box_end_text(BoxEnd::time_limit, limits), "the show's time (--seconds) ran out");
}

TEST(WindowBox, ShowsTheCaptionTheTextTheAnswerAndTheSecondsLeft)
{
    const std::string hint = "Enter, Space, Escape or a click: OK";
    osd_show_box("DEBUG", "Error #2 \n", 10500);
    EXPECT_TRUE(osd_box_shown());
    EXPECT_EQ(osd_box_lines(1000, 640, 480),
              (std::vector<std::string>{"DEBUG", "Error #2", hint, "Closes by itself in 10 s"}));
    // Without a time to close at, no seconds; a long text is broken at
    // spaces, a word longer than a line cut, a line that fills its columns
    // followed by no blank one.
    std::string word(70, 'x');
    std::string full(64, 'y');
    osd_show_box("Brovanel", "BROVANEL.DAT: not an asset archive " + word + "\n" + full + "\nend", 0);
    std::vector<std::string> lines = osd_box_lines(0, 640, 480);
    EXPECT_EQ(lines, (std::vector<std::string>{"Brovanel", "BROVANEL.DAT: not an asset archive",
                                               word.substr(0, 64), word.substr(64), full, "end", hint}));
    osd_hide_box();
    EXPECT_FALSE(osd_box_shown());
    EXPECT_TRUE(osd_box_lines(0, 640, 480).empty());
}

TEST(WindowBox, TextThatDoesNotFitBelowIsCutAndTheAnswerStays)
{
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "line" + std::to_string(i) + "\n";
    osd_show_box("DEBUG", text, 0);
    std::vector<std::string> lines = osd_box_lines(0, 320, 200);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_LT(lines.size(), 30u);
    EXPECT_EQ(lines.front(), "DEBUG");
    EXPECT_EQ(lines[1], "line0");
    EXPECT_EQ(lines.back(), "Enter, Space, Escape or a click: OK");
    osd_hide_box();
}

}  // namespace
