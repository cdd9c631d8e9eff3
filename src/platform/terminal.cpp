#include "platform/terminal.h"

#include <unistd.h>

#include <chrono>

#include "platform/clock.h"

bool stderr_is_terminal()
{
    return isatty(2) == 1;
}

uint64_t wall_clock_ms()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void wall_clock_sleep(uint32_t ms)
{
    // Through the clock's time source: in a browser a plain sleep would
    // spin and never give the page its events (the key that resumes).
    real_time_sleep_ns(static_cast<uint64_t>(ms) * 1000000);
}
