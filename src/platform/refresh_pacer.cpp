#include "platform/refresh_pacer.h"

#include "platform/clock.h"

namespace {

PresentPacing pacing = PresentPacing::wait;
RefreshCounts counts;
bool flipped_before = false;
uint64_t last_flip_end_ns = 0;
uint64_t present_start_ns = 0;
uint64_t last_boundary = 0;
uint64_t waiting_at_last_flip_ns = 0;

// A sleep may overshoot by the scheduler's slack: the last stretch before
// a boundary is spent reading the clock instead.
constexpr uint64_t spin_ns = 500000;

uint64_t refresh_period_ns()
{
    return 1000000000ull / static_cast<uint64_t>(clock_refresh_rate());
}

// Boundary k in ns since start: ceil(k x 10^9 / rate).
uint64_t boundary_ns(uint64_t k)
{
    uint64_t rate = static_cast<uint64_t>(clock_refresh_rate());
    return (k * 1000000000ull + rate - 1) / rate;
}

// The first boundary strictly after `ns`.
uint64_t boundary_after(uint64_t ns)
{
    uint64_t k = ns * static_cast<uint64_t>(clock_refresh_rate()) / 1000000000ull + 1;
    while (boundary_ns(k) <= ns)
        ++k;
    while (k > 0 && boundary_ns(k - 1) > ns)
        --k;
    return k;
}

void wait_until(uint64_t ns)
{
    uint64_t now = real_clock_ns();
    if (now + spin_ns < ns)
        real_clock_sleep_until(ns - spin_ns);
    while (real_clock_ns() < ns) {
    }
}

}  // namespace

PresentPacing choose_present_pacing(int monitor_hz, int refresh_rate)
{
    if (monitor_hz <= 0)
        return PresentPacing::wait;
    if (monitor_hz >= refresh_rate - 1 && monitor_hz <= refresh_rate + 1)
        return PresentPacing::vsync;
    return monitor_hz > refresh_rate ? PresentPacing::wait_then_vsync : PresentPacing::wait;
}

void set_present_pacing(PresentPacing new_pacing)
{
    pacing = new_pacing;
}

PresentPacing present_pacing()
{
    return pacing;
}

const char* present_pacing_text(PresentPacing value)
{
    switch (value) {
    case PresentPacing::vsync: return "the monitor's blank, at the refresh rate";
    case PresentPacing::wait_then_vsync: return "the refresh boundary, then the monitor's next blank";
    case PresentPacing::wait: return "the refresh boundary (vsync off)";
    }
    return "";
}

uint64_t pace_refresh_before_present()
{
    uint64_t now = real_clock_ns();
    // Late: more than a refresh of work since the last flip ended.
    uint64_t waited = real_clock_waiting_ns() - waiting_at_last_flip_ns;
    uint64_t spent = now - last_flip_end_ns;
    uint64_t work = spent > waited ? spent - waited : 0;
    if (flipped_before) {
        ++counts.timed;
        counts.work_ns += work;
        if (work > refresh_period_ns())
            ++counts.late;
    }
    ++counts.flips;

    // The next boundary, and never the one of the previous flip again: a
    // flip that came a little before its boundary is not followed by a
    // second one for the same refresh.
    uint64_t k = boundary_after(now);
    if (flipped_before && k <= last_boundary)
        k = last_boundary + 1;
    switch (pacing) {
    case PresentPacing::vsync:
        // The present waits for the blank. Waiting here too, up to half a
        // refresh before the boundary, keeps the pace if the driver does not
        // wait after all; with a frame made in time the flip lands on the
        // blank that lies within half a refresh of the boundary, whatever
        // the monitor's phase, and otherwise on the first blank after it.
        wait_until(boundary_ns(k) - refresh_period_ns() / 2);
        break;
    case PresentPacing::wait_then_vsync:
    case PresentPacing::wait:
        wait_until(boundary_ns(k));
        break;
    }
    last_boundary = k;
    present_start_ns = real_clock_ns();
    return k;
}

void pace_refresh_after_present()
{
    flipped_before = true;
    last_flip_end_ns = real_clock_ns();
    // A present that held the frame back for more than a refresh (a blank
    // slower than the refresh that cannot be turned off) made it late too.
    if (last_flip_end_ns - present_start_ns > refresh_period_ns() + refresh_period_ns() / 8)
        ++counts.late;
    waiting_at_last_flip_ns = real_clock_waiting_ns();
}

void count_virtual_flip(uint64_t)
{
    ++counts.flips;
}

RefreshCounts refresh_counts()
{
    return counts;
}

void reset_refresh_pacer()
{
    counts = RefreshCounts();
    flipped_before = false;
    last_flip_end_ns = 0;
    waiting_at_last_flip_ns = 0;
    last_boundary = 0;
}
