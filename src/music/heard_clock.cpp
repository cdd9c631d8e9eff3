#include "music/heard_clock.h"

#include <mutex>

namespace {

constexpr int ring_size = 512;

struct Pull {
    uint64_t at_ns = 0;
    uint64_t position = 0;
    uint32_t frames = 0;
};

}  // namespace

struct HeardClock {
    int rate = 48000;
    int queued_frames = 0;
    std::mutex lock;
    Pull pulls[ring_size];
    int count = 0;  // pulls kept, the newest at `next - 1`
    int next = 0;
    // The first pull since open or reset: pulls within a window of it are
    // those that filled the queue.
    uint64_t first_ns = 0;
};

HeardClock* heard_clock_open(int rate, int queued_frames)
{
    auto* clock = new HeardClock;
    clock->rate = rate > 0 ? rate : 48000;
    clock->queued_frames = queued_frames > 0 ? queued_frames : 0;
    return clock;
}

void heard_clock_close(HeardClock* clock)
{
    delete clock;
}

void heard_clock_pull(HeardClock* clock, uint64_t now_ns, uint64_t position, uint32_t frames)
{
    std::lock_guard<std::mutex> hold(clock->lock);
    if (clock->count == 0)
        clock->first_ns = now_ns;
    clock->pulls[clock->next] = Pull{now_ns, position, frames};
    clock->next = (clock->next + 1) % ring_size;
    if (clock->count < ring_size)
        ++clock->count;
}

void heard_clock_reset(HeardClock* clock)
{
    std::lock_guard<std::mutex> hold(clock->lock);
    clock->count = 0;
    clock->next = 0;
}

bool heard_clock_origin(HeardClock* clock, uint64_t now_ns, int64_t* origin_ns)
{
    std::lock_guard<std::mutex> hold(clock->lock);
    // The pulls that filled the queue at the start (which come at once) are
    // left out: the window starts a quarter of it after the first pull.
    if (clock->count == 0 || now_ns < clock->first_ns + heard_clock_window_ns + heard_clock_window_ns / 4)
        return false;
    const uint64_t window_start = now_ns - heard_clock_window_ns;
    uint64_t frames = 0;
    uint64_t newest_ns = 0;
    bool any = false;
    int64_t earliest = 0;
    for (int i = 0; i < clock->count; ++i) {
        const Pull& pull = clock->pulls[(clock->next - 1 - i + ring_size) % ring_size];
        if (pull.at_ns < window_start)
            break;
        if (pull.at_ns > newest_ns)
            newest_ns = pull.at_ns;
        frames += pull.frames;
        int64_t zero = static_cast<int64_t>(pull.at_ns) -
                       static_cast<int64_t>(pull.position * 1000000000ull / static_cast<uint64_t>(clock->rate));
        if (!any || zero < earliest)
            earliest = zero;
        any = true;
    }
    // The stream moves at its rate: the window's pulls hold at least three
    // quarters of the window's frames, and the newest is recent.
    const uint64_t window_frames = heard_clock_window_ns / 1000000 * static_cast<uint64_t>(clock->rate) / 1000;
    if (!any || frames * 4 < window_frames * 3 || now_ns - newest_ns > heard_clock_window_ns / 4)
        return false;
    *origin_ns = earliest + static_cast<int64_t>(static_cast<uint64_t>(clock->queued_frames) * 1000000000ull /
                                                 static_cast<uint64_t>(clock->rate));
    return true;
}
