#include "platform/refresh_pacer.h"

#include "platform/clock.h"
#include "platform/virtual_clock.h"

namespace {

PresentPacing pacing = PresentPacing::wait;
RefreshCounts counts;
// The previous frame: whether there was one, when it was done with (shown
// or left out) and the show's waiting time by then. These times are on the
// monotonic clock: real time may stand still or go back.
bool frame_before = false;
uint64_t last_done_ns = 0;
uint64_t waiting_at_last_done_ns = 0;
// When the last frame was shown.
uint64_t last_shown_ns = 0;
// The frame pace_frame_due let through came after its boundary: it is
// shown at once.
bool showing_late = false;
uint64_t recent_work_ns = 0;
// The real time from which the frame being presented may be shown.
uint64_t present_from_ns = 0;
// The boundary of the frame being presented.
uint64_t present_boundary = 0;
// The frame being done with: when pace_frame_due let it through, and how
// long its present waited for the boundary.
uint64_t due_ns = 0;
uint64_t boundary_wait_ns = 0;
FrameTiming last_timing;


uint64_t refresh_period_ns()
{
    return 1000000000ull / static_cast<uint64_t>(clock_refresh_rate());
}

// Boundary k of the show's time in ns, as the clock counts it.
uint64_t boundary_ns(uint64_t k)
{
    return refresh_boundary(k) * 1000000000ull / virtual_samples_per_second;
}

// Sleeps until real time `ns`. The sleep wakes a little late (the kernel's
// timer slack and the scheduler's wake-up, tens of microseconds on an idle
// machine): well within the half refresh a frame may land either side of
// its boundary, and no processor time is spent reading the clock meanwhile.
void wait_until(uint64_t ns)
{
    uint64_t before = monotonic_clock_ns();
    while (real_clock_ns() < ns)
        real_clock_sleep_until(ns);
    boundary_wait_ns += monotonic_clock_ns() - before;
}

// The making time of the frame that is done now: since the previous one
// was done with, less the show's own waits meanwhile.
void count_making_time(uint64_t now)
{
    last_timing = FrameTiming();
    if (!frame_before)
        return;
    uint64_t waited = real_clock_waiting_ns() - waiting_at_last_done_ns;
    uint64_t spent = now - last_done_ns;
    uint64_t work = spent > waited ? spent - waited : 0;
    last_timing.made_timed = true;
    last_timing.make_ns = work;
    ++counts.timed;
    counts.work_ns += work;
    if (work > refresh_period_ns())
        ++counts.late;
    // A running mean over about 32 frames.
    recent_work_ns = recent_work_ns - recent_work_ns / 32 + work / 32;
}

void frame_done(uint64_t now)
{
    frame_before = true;
    last_done_ns = now;
    waiting_at_last_done_ns = real_clock_waiting_ns();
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
    case PresentPacing::animation_frame: return "the page's animation frames, from half a refresh before the boundary";
    }
    return "";
}

bool pace_frame_due()
{
    uint64_t now = monotonic_clock_ns();
    count_making_time(now);
    due_ns = now;
    boundary_wait_ns = 0;
    ++counts.flips;
    // A frame up to half a refresh after its boundary still makes it: a
    // present that waits for the monitor's blank may land that far either
    // side of the boundary anyway.
    uint64_t k = virtual_clock_next_refresh();
    showing_late = real_clock_ns() > boundary_ns(k) + refresh_period_ns() / 2;
    if (showing_late && frame_before && now - last_shown_ns < longest_unshown_ns) {
        ++counts.not_shown;
        virtual_clock_wait_refresh();
        frame_done(now);
        return false;
    }
    return true;
}

uint64_t pace_refresh_before_present()
{
    uint64_t k = virtual_clock_wait_refresh();
    present_boundary = k;
    present_from_ns = showing_late ? 0 : boundary_ns(k) - refresh_period_ns() / 2;
    if (!showing_late) {
        switch (pacing) {
        case PresentPacing::vsync:
            // The present waits for the blank. Waiting here too, up to half a
            // refresh before the boundary, keeps the pace if the driver does
            // not wait after all; the flip lands on the blank that lies
            // within half a refresh of the boundary, whatever the monitor's
            // phase.
            wait_until(boundary_ns(k) - refresh_period_ns() / 2);
            break;
        case PresentPacing::wait_then_vsync:
        case PresentPacing::wait:
            wait_until(boundary_ns(k));
            break;
        case PresentPacing::animation_frame:
            // The present waits, for the first animation frame from
            // present_from_ns on.
            break;
        }
    }
    return k;
}

void pace_refresh_without_present()
{
    // The `wait` pacings have waited for the boundary already.
    if (!showing_late && (pacing == PresentPacing::vsync || pacing == PresentPacing::animation_frame))
        wait_until(boundary_ns(present_boundary));
}

void pace_refresh_after_present()
{
    uint64_t now = monotonic_clock_ns();
    uint64_t spent = now > due_ns ? now - due_ns : 0;
    last_timing.present_ns = spent > boundary_wait_ns ? spent - boundary_wait_ns : 0;
    ++counts.shown;
    last_shown_ns = now;
    frame_done(now);
}

void count_virtual_flip(uint64_t)
{
    ++counts.flips;
    ++counts.shown;
}

uint64_t pace_present_from_ns()
{
    return present_from_ns;
}

RefreshCounts refresh_counts()
{
    return counts;
}

uint64_t recent_frame_work_ns()
{
    return recent_work_ns;
}

FrameTiming last_frame_timing()
{
    return last_timing;
}

void restart_refresh_pacing()
{
    frame_before = false;
    last_done_ns = 0;
    waiting_at_last_done_ns = 0;
    last_shown_ns = 0;
    showing_late = false;
    last_timing = FrameTiming();
}

void reset_refresh_pacer()
{
    counts = RefreshCounts();
    frame_before = false;
    last_done_ns = 0;
    waiting_at_last_done_ns = 0;
    last_shown_ns = 0;
    showing_late = false;
    recent_work_ns = 0;
    present_from_ns = 0;
    present_boundary = 0;
    due_ns = 0;
    boundary_wait_ns = 0;
    last_timing = FrameTiming();
}
