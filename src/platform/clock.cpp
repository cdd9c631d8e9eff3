#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace {

using steady = std::chrono::steady_clock;

bool virtual_mode = false;
int refresh_rate = default_refresh_rate;
uint64_t now_samples = 0;
bool paused = false;
uint64_t pause_start_ns = 0;  // the time source's reading when the pause began
VirtualClockListener listeners[static_cast<int>(ClockListenerSlot::count)] = {};

uint64_t system_now_ns()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(steady::now().time_since_epoch()).count());
}

void system_sleep_ns(uint64_t ns)
{
    std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
}

const RealTimeSource system_time = {system_now_ns, system_sleep_ns};
const RealTimeSource* time_source = &system_time;
uint64_t real_start_ns = system_now_ns();

// Two readings of the tick count closer than this are a busy poll: the
// time between them is waiting, not work.
constexpr uint64_t poll_gap_ns = 200000;
uint64_t last_reading_ns = 0;
uint64_t waiting_ns = 0;
// How long a poll that finds the tick count unmoved sleeps.
constexpr uint64_t idle_sleep_ns = 500000;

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
    return static_cast<uint32_t>(real_clock_ns() / 1000000);
}

}  // namespace

uint32_t platform_ticks()
{
    if (!virtual_mode) {
        uint64_t now = real_clock_ns();
        if (now - last_reading_ns < poll_gap_ns)
            waiting_ns += now - last_reading_ns;
        // A busy poll that finds the tick count unmoved since the last
        // reading gives the processor away for a moment and reads again, so
        // that a wait does not spin a core; the value returned is still the
        // clock's own reading.
        if (now / 1000000 == last_reading_ns / 1000000) {
            time_source->sleep_ns(idle_sleep_ns);
            uint64_t after = real_clock_ns();
            waiting_ns += after - now;
            now = after;
        }
        last_reading_ns = now;
        return static_cast<uint32_t>(now / 1000000);
    }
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
    uint64_t start = real_clock_ns();
    time_source->sleep_ns(static_cast<uint64_t>(ms) * 1000000);
    waiting_ns += real_clock_ns() - start;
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

void clock_use_virtual(int rate)
{
    virtual_mode = true;
    refresh_rate = rate > 0 ? rate : default_refresh_rate;
    now_samples = 0;
}

void clock_use_real(int rate)
{
    virtual_mode = false;
    refresh_rate = rate > 0 ? rate : default_refresh_rate;
    real_start_ns = time_source->now_ns();
    last_reading_ns = 0;
    waiting_ns = 0;
    paused = false;
}

void clock_use_real_time_source(const RealTimeSource* source)
{
    time_source = source ? source : &system_time;
}

uint64_t real_clock_ns()
{
    // While paused the clock stands at the moment the pause began.
    uint64_t now = paused ? pause_start_ns : time_source->now_ns();
    return now - real_start_ns;
}

void real_time_sleep_ns(uint64_t ns)
{
    time_source->sleep_ns(ns);
}

void real_clock_sleep_until(uint64_t ns)
{
    uint64_t now = real_clock_ns();
    if (now < ns)
        time_source->sleep_ns(ns - now);
}

uint64_t real_clock_waiting_ns()
{
    return waiting_ns;
}

void clock_pause()
{
    if (paused)
        return;
    paused = true;
    pause_start_ns = time_source->now_ns();
}

void clock_resume()
{
    if (!paused)
        return;
    paused = false;
    real_start_ns += time_source->now_ns() - pause_start_ns;
}

bool clock_paused()
{
    return paused;
}

void clock_hand_over_to_real()
{
    // Real time goes on from the instant virtual time reached, to the ns.
    uint64_t reached_ns = now_samples * 1000000000ull / virtual_samples_per_second;
    virtual_mode = false;
    paused = false;
    last_reading_ns = 0;
    waiting_ns = 0;
    real_start_ns = time_source->now_ns() - reached_ns;
}

bool clock_is_virtual()
{
    return virtual_mode;
}

int clock_refresh_rate()
{
    return refresh_rate;
}

uint64_t virtual_clock_samples()
{
    return now_samples;
}

uint64_t refresh_boundary(uint64_t k)
{
    uint64_t rate = static_cast<uint64_t>(refresh_rate);
    return (k * virtual_samples_per_second + rate - 1) / rate;
}

uint64_t virtual_clock_wait_refresh()
{
    // The boundary strictly after now: a flip always waits for the next blank.
    uint64_t rate = static_cast<uint64_t>(refresh_rate);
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
