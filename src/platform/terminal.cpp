#include "platform/terminal.h"

#include <unistd.h>

#include <chrono>
#include <thread>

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
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
