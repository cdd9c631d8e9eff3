// When a pulled audio stream is heard, worked out from its pulls alone (a
// sound server's stream through SDL says nothing about its latency). A
// device pulls a buffer when it has room for one, that is when its output
// has played on by a buffer: on time, each pull's time less the stream
// position it starts at, (t - P / rate), is the same constant, and a pull
// that wakes late only makes it larger. The earliest of the recent pulls
// therefore gives the moment the stream's frame 0 would be pulled, and what
// is heard follows a fixed number of frames (the device's queue) later.
// Recent pulls only, so that a device whose clock drifts from the system's,
// or one that lost time (its queue ran dry), is followed within a window.
#pragma once

#include <cstdint>

// How many recent pulls count, and for how long (ns): the window.
constexpr uint64_t heard_clock_window_ns = 250000000;

struct HeardClock;

// `rate` frames a second; `queued_frames` between a pull on time and the
// moment the first frame it takes is heard.
HeardClock* heard_clock_open(int rate, int queued_frames);
void heard_clock_close(HeardClock* clock);

// A pull at time `now_ns` (the monotonic clock) of `frames` frames from
// stream position `position` (frames pulled before it). On the audio thread.
void heard_clock_pull(HeardClock* clock, uint64_t now_ns, uint64_t position, uint32_t frames);

// Forgets every pull (the stream stopped and started again).
void heard_clock_reset(HeardClock* clock);

// The monotonic time (ns) at which the stream's frame 0 is heard, by the
// pulls of the window before `now_ns`; false while they do not show a
// stream moving at its rate: too few of them (a device just opened, whose
// first pulls fill its queue at once and may then stand for a while), or
// none lately (a device held up).
bool heard_clock_origin(HeardClock* clock, uint64_t now_ns, int64_t* origin_ns);
