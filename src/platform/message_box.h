// The boxes the program waits on (a failed show's messages, the size
// question) close by themselves: on SIGINT or SIGTERM, at a time given (the
// show's --seconds running out) and when nobody answered for a while, so
// that an unattended show never stands on a box for ever. The display
// backends show the boxes (display.h); this is the wait they share.
#pragma once

#include <cstdint>
#include <string>

enum class BoxEnd {
    answered,     // OK, Yes or No
    closed,       // the box's window, or the program's, was closed
    stop_signal,  // SIGINT or SIGTERM came (stop_signal_received() says which)
    time_limit,   // the time given ran out
    unanswered,   // nobody answered within the bound
    not_shown,    // no box could be shown
};

struct BoxLimits {
    uint64_t until_ms = 0;       // closes at this wall_clock_ms(); 0: at no set time
    uint64_t unanswered_ms = 0;  // closes this long after it came up; 0: never
};

// How long a box waits for an answer: BROVANEL_BOX_SECONDS when it holds a
// whole number of seconds from 1 to 86400, else 60 s (a value that is not
// one is reported, once).
constexpr uint64_t default_box_unanswered_ms = 60000;
uint64_t box_unanswered_ms();

// When a box that came up at `opened_ms` (wall_clock_ms()) closes by
// itself, whichever limit comes first; 0 for never.
uint64_t box_closes_at_ms(const BoxLimits& limits, uint64_t opened_ms);

// Waits on a box shown: `look` is called about every 10 ms and returns
// true once the box was answered or closed, with *end. The wait ends
// sooner on SIGINT or SIGTERM (caught meanwhile; what handled them before
// is put back after) and at the limits. Returns how it ended.
using BoxLook = bool (*)(void* context, BoxEnd* end);
BoxEnd wait_for_box(const BoxLimits& limits, BoxLook look, void* context);

// How a box with these limits ended, in words for the line a box that
// closed by itself leaves: "SIGTERM came", "nobody answered it in 60 s", ...
std::string box_end_text(BoxEnd end, const BoxLimits& limits);
