// Milliseconds, waits and the refresh. The show's time is virtual time
// that advances only when it is read, slept on or flipped, so that every
// run gives the same show. Headless it runs as fast as the processor goes;
// in a window it is paced by real time: a reading, a sleep or a flip that
// would take the show's time past real time first waits for real time to
// get there, and a machine that falls behind runs on without waiting until
// it has caught up (the flip then leaves late frames unshown, see
// refresh_pacer.h). In both the display flips at the same fixed refresh
// rate (--refresh), so the show keeps one pace whatever the monitor or the
// capture rate.
#pragma once

#include <cstdint>

// The tick count, in ms since start, wrapping at 2^32. Called by the scenes
// to pace their steps. Each call advances the show's time by 1 ms (after
// reading it), so a busy wait ends; in a window it first waits until real
// time has reached the show's.
uint32_t platform_ticks();

// Waits n ms: advances the show's time by n ms (in a window, and waits
// until real time is there).
void platform_sleep(uint32_t ms);

// Gives up the rest of the time slice (a Sleep(0)); no virtual time passes.
void platform_yield();

// The show's time in ms without side effects (timer, logs, time limit).
uint32_t platform_clock_peek();

// --- the refresh -------------------------------------------------------------
// The rate at which the display flips, in Hz: the port's own, 60 unless
// --refresh says otherwise.
constexpr int default_refresh_rate = 60;
constexpr int min_refresh_rate = 50;
constexpr int max_refresh_rate = 120;
int clock_refresh_rate();

// Pause: from clock_pause to clock_resume the show's clock stands still,
// and it goes on from where it stopped. Real time only; virtual time moves
// only when the show advances it, which it does not while paused.
void clock_pause();
void clock_resume();
bool clock_paused();

// Hands the show over from running free to being paced by real time, from
// the time reached, without a jump (the end of a fast-forward).
void clock_hand_over_to_real();

// In a window: the show's time runs free from here, as headless (the end
// of a --seconds run, whose last steps nobody sees).
void clock_run_free();

// In a window: real time is set to the show's time, forgiving whatever the
// show has fallen behind so far (the music's start: the loading before it
// is nobody's to catch up).
void clock_align_real_to_show();

// In a window: how far real time is ahead of the show's time, in ns; 0
// when the show is on time or headless.
uint64_t clock_lag_ns();

// In a window: sets real time back by `ns` (the music fell behind it: the
// audio device was held up), so that the show waits for the music.
void clock_hold_back(uint64_t ns);

// In a window: the time source's reading (monotonic_clock_ns) at which real
// time is 0, and setting it (the music sets real time to the moment its
// frames are heard).
uint64_t clock_real_origin_ns();
void clock_set_real_origin_ns(uint64_t ns);

// --- which clock -------------------------------------------------------------
// Called once at start-up by the shell for --headless and --capture: the
// show's time runs free, from 0.
void clock_use_virtual(int refresh_rate);
// A window's clock (the default) at the given refresh rate: the show's
// time from 0, paced by real time from now.
void clock_use_real(int refresh_rate = default_refresh_rate);
// True while the show's time runs free (headless, and a fast-forward);
// false while real time paces it.
bool clock_is_virtual();

// --- real time ---------------------------------------------------------------
// Where real time comes from: a monotonic clock in ns and a sleep that may
// oversleep a little. The system's by default; the tests of the real-time
// pacing give a simulated machine and monitor instead.
struct RealTimeSource {
    uint64_t (*now_ns)();
    void (*sleep_ns)(uint64_t ns);
};
// nullptr goes back to the system's clock. Called before clock_use_real.
void clock_use_real_time_source(const RealTimeSource* source);
// Real time since start in ns, through the source (the refresh pacer). It
// stands still while paused, and goes back when the music holds it back.
uint64_t real_clock_ns();
// The time source's own reading in ns: never stands still or goes back
// (for measuring how long something took).
uint64_t monotonic_clock_ns();
// Sleeps until real time `ns` since start, through the source; returns at
// once when that time has passed.
void real_clock_sleep_until(uint64_t ns);
// Sleeps `ns` through the real-time source whatever the show's clock does
// (a paused show waits here; in a browser the page has its turn meanwhile).
void real_time_sleep_ns(uint64_t ns);
// Time the show spent in its own waits (busy polls of the tick count and
// sleeps) since start, in ns; the pacer leaves it out when it judges
// whether a frame took longer than a refresh.
uint64_t real_clock_waiting_ns();
