#include "core/fatal_error.h"

#include <string>

#include "core/timer.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/messages.h"
#include "platform/terminal.h"

namespace {
bool box_enabled = false;
constexpr const char* box_caption = "Brovanel";

// Where --seconds ends the show, on the wall clock, fixed at the first box
// (the show's clock stands while the boxes do); 0 for no limit.
bool show_end_known = false;
uint64_t show_end_wall_ms = 0;
// Set once a box closed by itself or with the window: the rest are not shown.
bool boxes_over = false;

BoxLimits failure_box_limits()
{
    if (!show_end_known) {
        show_end_known = true;
        uint32_t limit = show_time_limit();
        if (limit != 0) {
            uint32_t now = platform_clock_peek();
            show_end_wall_ms = wall_clock_ms() + (limit > now ? limit - now : 0);
        }
    }
    BoxLimits limits;
    limits.until_ms = show_end_wall_ms;
    limits.unanswered_ms = box_unanswered_ms();
    return limits;
}

// Shows the box; false when it could not be shown.
bool show_box(const char* caption, const char* text)
{
    if (!box_enabled || boxes_over)
        return true;
    BoxLimits limits = failure_box_limits();
    // A limit already passed closes the box before anyone could read it.
    BoxEnd end = limits.until_ms != 0 && wall_clock_ms() >= limits.until_ms ? BoxEnd::time_limit
                                                                            : platform_message_box(caption, text, limits);
    switch (end) {
    case BoxEnd::answered: return true;
    case BoxEnd::not_shown: return false;
    case BoxEnd::closed: boxes_over = true; return true;
    case BoxEnd::stop_signal:
    case BoxEnd::time_limit:
    case BoxEnd::unanswered:
        boxes_over = true;
        say("the message box closed by itself: %s", box_end_text(end, limits).c_str());
        return true;
    }
    return true;
}

}  // namespace

void set_fatal_error_box(bool enabled)
{
    box_enabled = enabled;
}

void report_fatal_error(const char* text)
{
    report_message(MessageKind::line, text);
    if (!show_box(box_caption, text))
        report_message(MessageKind::line, "(the message box could not be shown)");
}

void show_failure_box(const char* caption, const char* text)
{
    if (platform_display_is_open() && !show_box(caption, text))
        report_message(MessageKind::line, "(the message box could not be shown)");
}

void reset_failure_boxes()
{
    show_end_known = false;
    show_end_wall_ms = 0;
    boxes_over = false;
}
