#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "music/heard_clock.h"

namespace {

constexpr int rate = 48000;
constexpr uint32_t buffer = 512;
constexpr uint64_t ms = 1000000;

// A device's pulls: a pull of `buffer` frames each time its output has
// played a buffer on, from `zero_ns` (the moment frame 0 would be pulled),
// each `late_ns(i)` late, from stream position `from` to `to`.
struct PullRun {
    uint64_t from;
    uint64_t to;
    int64_t zero_ns;
    int64_t (*late_ns)(uint64_t i);
};

uint64_t feed(HeardClock* clock, const PullRun& run)
{
    uint64_t last = 0;
    for (uint64_t position = run.from, i = 0; position < run.to; position += buffer, ++i) {
        last = static_cast<uint64_t>(run.zero_ns + static_cast<int64_t>(position * 1000000000ull / rate) +
                                     (run.late_ns ? run.late_ns(i) : 0));
        heard_clock_pull(clock, last, position, buffer);
    }
    return last;
}

int64_t on_time(uint64_t)
{
    return 0;
}
// A busy machine: most pulls wake 0 to 6 ms late, every seventh on time.
int64_t jittered(uint64_t i)
{
    return i % 7 == 0 ? 0 : static_cast<int64_t>((i * 2654435761u) % 6000) * 1000;
}

struct Case {
    const char* what;
    std::vector<PullRun> runs;
    uint64_t asked_after_ns;  // after the last pull
    bool known;
    int64_t origin_ns;  // of frame 0 heard, less the queue
};

TEST(HeardClock, FindsWhenTheStreamIsHeardFromItsPullsAlone)
{
    const int64_t t0 = 5000 * static_cast<int64_t>(ms);
    const uint64_t second = rate;
    const std::vector<Case> cases = {
        {"steady pulls", {{0, second, t0, on_time}}, 1 * ms, true, t0},
        {"late pulls do not move it", {{0, 2 * second, t0, jittered}}, 1 * ms, true, t0},
        {"too soon after opening", {{0, second / 5, t0, on_time}}, 1 * ms, false, 0},
        // The first pulls fill the queue at once, then the stream stands
        // 680 ms before it runs (a sound server's first stream).
        {"a slow start",
         {{0, 2 * buffer, t0 - 20 * static_cast<int64_t>(ms), on_time},
          {2 * buffer, second, t0 + 680 * static_cast<int64_t>(ms), on_time}},
         1 * ms,
         true,
         t0 + 680 * static_cast<int64_t>(ms)},
        {"no pull lately", {{0, second, t0, on_time}}, 200 * ms, false, 0},
        // The stream ran dry and lost 100 ms: a window later the clock has
        // followed it.
        {"a stream that lost time",
         {{0, second, t0, on_time}, {second, 2 * second, t0 + 100 * static_cast<int64_t>(ms), on_time}},
         1 * ms,
         true,
         t0 + 100 * static_cast<int64_t>(ms)},
    };
    for (const Case& c : cases) {
        HeardClock* clock = heard_clock_open(rate, 0);
        uint64_t last = 0;
        for (const PullRun& run : c.runs)
            last = feed(clock, run);
        int64_t origin = 0;
        bool known = heard_clock_origin(clock, last + c.asked_after_ns, &origin);
        EXPECT_EQ(known, c.known) << c.what;
        if (known && c.known) {
            EXPECT_NEAR(origin, c.origin_ns, 1000) << c.what;
        }
        heard_clock_close(clock);
    }
}

TEST(HeardClock, TheQueueComesAfterThePullAndAResetForgetsThePulls)
{
    const int64_t t0 = 100 * static_cast<int64_t>(ms);
    HeardClock* clock = heard_clock_open(rate, 480);
    uint64_t last = feed(clock, {0, rate, t0, on_time});
    int64_t origin = 0;
    ASSERT_TRUE(heard_clock_origin(clock, last, &origin));
    EXPECT_NEAR(origin, t0 + 10 * static_cast<int64_t>(ms), 1000);
    heard_clock_reset(clock);
    EXPECT_FALSE(heard_clock_origin(clock, last, &origin));
    heard_clock_close(clock);
}

}  // namespace
