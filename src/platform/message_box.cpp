/*
 * Decides how long a box may stay up, polls it until something ends it, and words the outcome. The
 * caller supplies a look function that reports an answer or a closed window; stop signals and the
 * two time limits are checked here between looks.
 */
#include "platform/message_box.h"

#include <signal.h>

#include <cerrno>
#include <cstdlib>

#include "platform/messages.h"
#include "platform/stop_signals.h"
#include "platform/terminal.h"

namespace {

constexpr uint64_t longest_box_seconds = 86400;
constexpr uint32_t look_every_ms = 10;

// BROVANEL_BOX_SECONDS as whole seconds; 0 when it is not such a number.
uint64_t parse_box_seconds(const char* text)
{
    // strtoull would accept leading spaces and signs, so the first character must be a digit.
    if (text[0] < '0' || text[0] > '9')
        return 0;
    errno = 0;
    char* end = nullptr;
    unsigned long long seconds = std::strtoull(text, &end, 10);
    // "90" gives 90; "60s" stops at the s and gives 0, as do "0" and "86401".
    if (errno != 0 || *end != '\0' || seconds < 1 || seconds > longest_box_seconds)
        return 0;
    return seconds;
}

}  // namespace

uint64_t box_unanswered_ms()
{
    static bool reported = false;
    const char* text = std::getenv("BROVANEL_BOX_SECONDS");
    if (!text)
        return default_box_unanswered_ms;
    uint64_t seconds = parse_box_seconds(text);
    if (seconds != 0)
        return seconds * 1000;
    if (!reported) {
        reported = true;
        say("BROVANEL_BOX_SECONDS: not a whole number of seconds from 1 to %llu; a box waits %llu s",
            static_cast<unsigned long long>(longest_box_seconds),
            static_cast<unsigned long long>(default_box_unanswered_ms / 1000));
    }
    return default_box_unanswered_ms;
}

uint64_t box_closes_at_ms(const BoxLimits& limits, uint64_t opened_ms)
{
    uint64_t at = limits.until_ms;
    // Opened at 5000 with 60000 unanswered, a box closes at 65000, or at 30000 if until_ms is
    // 30000.
    if (limits.unanswered_ms != 0 && (at == 0 || opened_ms + limits.unanswered_ms < at))
        at = opened_ms + limits.unanswered_ms;
    return at;
}

BoxEnd wait_for_box(const BoxLimits& limits, BoxLook look, void* context)
{
    uint64_t opened = wall_clock_ms();
    stop_signals_hold();
    BoxEnd end = BoxEnd::answered;
    for (;;) {
        // Looked at first, so an answer wins over a signal or a limit reached in the same round.
        if (look(context, &end))
            break;
        if (stop_signal_received() != 0) {
            end = BoxEnd::stop_signal;
            break;
        }
        uint64_t now = wall_clock_ms();
        if (limits.until_ms != 0 && now >= limits.until_ms) {
            end = BoxEnd::time_limit;
            break;
        }
        if (limits.unanswered_ms != 0 && now >= opened + limits.unanswered_ms) {
            end = BoxEnd::unanswered;
            break;
        }
        wall_clock_sleep(look_every_ms);
    }
    // Each way out of the loop is a break, so the held signals are always put back.
    stop_signals_restore();
    return end;
}

std::string box_end_text(BoxEnd end, const BoxLimits& limits)
{
    switch (end) {
    case BoxEnd::answered: return "it was answered";
    case BoxEnd::closed: return "its window was closed";
    case BoxEnd::stop_signal: return stop_signal_received() == SIGINT ? "SIGINT came" : "SIGTERM came";
    case BoxEnd::time_limit: return "the show's time (--seconds) ran out";
    case BoxEnd::unanswered:
        return "nobody answered it in " + std::to_string(limits.unanswered_ms / 1000) + " s";
    case BoxEnd::not_shown: return "it could not be shown";
    }
    return "";
}
