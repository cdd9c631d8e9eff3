// The show's time as a count of samples: the refresh boundaries on it, its
// advances, and the listeners told of each (the music's cues). The clock
// modes and the tick count are in clock.h.
#pragma once

#include <cstdint>

// Virtual time is counted in samples of 48 kHz: 48 per ms, and a whole
// number per refresh at the usual refresh rates.
constexpr uint32_t virtual_samples_per_second = 48000;

uint64_t virtual_clock_samples();

// Sample position of refresh boundary k: ceil(k x 48000 / refresh rate).
uint64_t refresh_boundary(uint64_t k);

// The number of the first refresh boundary after now: the one a flip
// now would land on.
uint64_t virtual_clock_next_refresh();
// Advances the show's time to that boundary (a flip that waits for the
// vertical blank) and returns its number. No real-time wait.
uint64_t virtual_clock_wait_refresh();

// Advances virtual time by a number of samples (tests, and waits).
void virtual_clock_advance(uint64_t samples);

// Puts the show's time at `samples`, earlier or later, without telling the
// listeners: the whole show is being put back to a checkpoint, the music
// with it (a seek).
void virtual_clock_set(uint64_t samples);

// Called with the new time (in samples) after every advance of the show's
// time, free or paced; the music delivers its cues up to it. One listener
// per slot; 0 removes.
using VirtualClockListener = void (*)(uint64_t now_samples);
enum class ClockListenerSlot { music, count };
void set_virtual_clock_listener(ClockListenerSlot slot, VirtualClockListener listener);
