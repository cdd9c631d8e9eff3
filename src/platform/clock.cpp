#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace {

using steady = std::chrono::steady_clock;

bool virtual_mode = false;
int fps = 60;
uint64_t now_samples = 0;
steady::time_point real_start = steady::now();
VirtualClockListener listeners[static_cast<int>(ClockListenerSlot::count)] = {};

constexpr uint64_t samples_per_ms = virtual_samples_per_second / 1000;

void advance_to(uint64_t samples)
{
    if (samples <= now_samples)
        return;
    now_samples = samples;
    for (VirtualClockListener listener : listeners) {
        if (listener)
            listener(now_samples);
    }
}

uint32_t real_ms()
{
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(steady::now() - real_start);
    return static_cast<uint32_t>(elapsed.count());
}

}  // namespace

// Real time: the scenes poll the tick count in busy waits. When it has not
// moved since the last reading, give the processor away for a moment
// before reading again, so that a wait does not spin a core; the value
// returned is still the clock's own reading.
namespace {
uint32_t idle_ticks()
{
    static uint32_t last_reading = 0;
    uint32_t now = real_ms();
    if (now == last_reading) {
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        now = real_ms();
    }
    last_reading = now;
    return now;
}
}  // namespace

uint32_t platform_ticks()
{
    if (!virtual_mode)
        return idle_ticks();
    uint32_t ms = static_cast<uint32_t>(now_samples / samples_per_ms);
    advance_to(now_samples + samples_per_ms);
    return ms;
}

void platform_sleep(uint32_t ms)
{
    if (virtual_mode) {
        advance_to(now_samples + ms * samples_per_ms);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void platform_yield()
{
    if (!virtual_mode)
        std::this_thread::yield();
}

uint32_t platform_clock_peek()
{
    if (!virtual_mode)
        return real_ms();
    return static_cast<uint32_t>(now_samples / samples_per_ms);
}

void clock_use_virtual(int frames_per_second)
{
    virtual_mode = true;
    fps = frames_per_second > 0 ? frames_per_second : 60;
    now_samples = 0;
}

void clock_use_real()
{
    virtual_mode = false;
    real_start = steady::now();
}

bool clock_is_virtual()
{
    return virtual_mode;
}

int clock_frames_per_second()
{
    return fps;
}

uint64_t virtual_clock_samples()
{
    return now_samples;
}

uint64_t refresh_boundary(uint64_t k)
{
    uint64_t rate = static_cast<uint64_t>(fps);
    return (k * virtual_samples_per_second + rate - 1) / rate;
}

uint64_t virtual_clock_wait_refresh()
{
    // The boundary strictly after now: a flip always waits for the next blank.
    uint64_t rate = static_cast<uint64_t>(fps);
    uint64_t k = now_samples * rate / virtual_samples_per_second + 1;
    while (refresh_boundary(k) <= now_samples)
        ++k;
    while (k > 0 && refresh_boundary(k - 1) > now_samples)
        --k;
    advance_to(refresh_boundary(k));
    return k;
}

void virtual_clock_advance(uint64_t samples)
{
    advance_to(now_samples + samples);
}

void set_virtual_clock_listener(ClockListenerSlot slot, VirtualClockListener listener)
{
    listeners[static_cast<int>(slot)] = listener;
}
