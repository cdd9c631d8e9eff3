#include "platform/clock.h"
#include "platform/virtual_clock.h"

#include <chrono>
#include <thread>

#include "platform/refresh_pacer.h"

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

// Real time the show spent waiting for its own time to come (busy polls
// and sleeps), in ns.
uint64_t waiting_ns = 0;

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

// The show's time in ns.
uint64_t show_ns()
{
    return now_samples * 1000000000ull / virtual_samples_per_second;
}

// In a window: waits until real time has reached the show's time, so that
// the show never runs ahead of it. A show that has fallen behind does not
// wait: it runs as fast as it can until it has caught up.
void wait_for_show_time()
{
    if (virtual_mode)
        return;
    uint64_t target = show_ns();
    uint64_t now = real_clock_ns();
    if (now >= target)
        return;
    uint64_t before = time_source->now_ns();
    time_source->sleep_ns(target - now);
    waiting_ns += time_source->now_ns() - before;
}

}  // namespace

uint32_t platform_ticks()
{
    wait_for_show_time();
    uint32_t ms = static_cast<uint32_t>(now_samples / samples_per_ms);
    advance_to(now_samples + samples_per_ms);
    return ms;
}

void platform_sleep(uint32_t ms)
{
    advance_to(now_samples + ms * samples_per_ms);
    wait_for_show_time();
}

void platform_yield()
{
    if (!virtual_mode)
        std::this_thread::yield();
}

uint32_t platform_clock_peek()
{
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
    now_samples = 0;
    real_start_ns = time_source->now_ns();
    waiting_ns = 0;
    paused = false;
    restart_refresh_pacing();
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

uint64_t monotonic_clock_ns()
{
    return time_source->now_ns();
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
    virtual_mode = false;
    paused = false;
    waiting_ns = 0;
    clock_align_real_to_show();
}

void clock_run_free()
{
    virtual_mode = true;
}

void clock_align_real_to_show()
{
    if (virtual_mode)
        return;
    // Real time goes on from the instant the show's time has reached, to
    // the ns.
    uint64_t now = paused ? pause_start_ns : time_source->now_ns();
    real_start_ns = now - show_ns();
    restart_refresh_pacing();
}

void clock_hold_back(uint64_t ns)
{
    if (!virtual_mode)
        real_start_ns += ns;
}

uint64_t clock_real_origin_ns()
{
    return real_start_ns;
}

void clock_set_real_origin_ns(uint64_t ns)
{
    if (!virtual_mode)
        real_start_ns = ns;
}

uint64_t clock_lag_ns()
{
    if (virtual_mode)
        return 0;
    uint64_t real = real_clock_ns();
    uint64_t show = show_ns();
    return real > show ? real - show : 0;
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

uint64_t virtual_clock_next_refresh()
{
    // The boundary strictly after now: a flip always waits for the next blank.
    uint64_t rate = static_cast<uint64_t>(refresh_rate);
    uint64_t k = now_samples * rate / virtual_samples_per_second + 1;
    while (refresh_boundary(k) <= now_samples)
        ++k;
    while (k > 0 && refresh_boundary(k - 1) > now_samples)
        --k;
    return k;
}

uint64_t virtual_clock_wait_refresh()
{
    uint64_t k = virtual_clock_next_refresh();
    advance_to(refresh_boundary(k));
    return k;
}

void virtual_clock_advance(uint64_t samples)
{
    advance_to(now_samples + samples);
}

void virtual_clock_set(uint64_t samples)
{
    now_samples = samples;
}

void set_virtual_clock_listener(ClockListenerSlot slot, VirtualClockListener listener)
{
    listeners[static_cast<int>(slot)] = listener;
}
