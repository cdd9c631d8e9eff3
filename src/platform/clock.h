// Milliseconds, waits and the refresh. In a window the clock is real time
// since start; headless it is virtual time that advances only when it is
// read, slept on or flipped, so that every run gives the same show. In both
// the display flips at the same fixed refresh rate (--refresh), so the show
// keeps one pace whatever the monitor or the capture rate.
#pragma once

#include <cstdint>

// The tick count, in ms since start, wrapping at 2^32. Called by the scenes
// to pace their steps. Headless: each call advances virtual time by 1 ms
// (after reading it), so a busy wait ends.
uint32_t platform_ticks();

// Waits n ms. Headless: advances virtual time by n ms.
void platform_sleep(uint32_t ms);

// Gives up the rest of the time slice (a Sleep(0)); no virtual time passes.
void platform_yield();

// The current time in ms without side effects (timer, logs, time limit).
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

// Hands the show over from virtual to real time: real time goes on from
// the virtual time reached, without a jump (the end of a fast-forward).
void clock_hand_over_to_real();

// --- virtual clock -----------------------------------------------------------
// Virtual time is counted in samples of 48 kHz: 48 per ms, and a whole
// number per refresh at the usual refresh rates.
constexpr uint32_t virtual_samples_per_second = 48000;

// Called once at start-up by the shell for --headless and --capture.
void clock_use_virtual(int refresh_rate);
// Back to real time (the default) at the given refresh rate; also resets
// the start of real time.
void clock_use_real(int refresh_rate = default_refresh_rate);
bool clock_is_virtual();

uint64_t virtual_clock_samples();

// Sample position of refresh boundary k: ceil(k x 48000 / refresh rate).
uint64_t refresh_boundary(uint64_t k);

// Advances virtual time to the next refresh boundary after now (a flip that
// waits for the vertical blank) and returns that boundary's number.
uint64_t virtual_clock_wait_refresh();

// Advances virtual time by a number of samples (tests, and waits).
void virtual_clock_advance(uint64_t samples);

// Called with the new time (in samples) after every advance of virtual
// time; the music renders up to it. One listener per slot; 0 removes.
using VirtualClockListener = void (*)(uint64_t now_samples);
enum class ClockListenerSlot { music, capture, count };
void set_virtual_clock_listener(ClockListenerSlot slot, VirtualClockListener listener);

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
// Real time since start in ns, through the source (the refresh pacer).
uint64_t real_clock_ns();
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
