// Real time in the browser: performance.now() for the tick count, and
// sleeps that hand the page back to the browser (its events, its audio
// callbacks, its painting) until they end. While the music plays the
// clock follows it as heard (web_audio.cpp): when the audio falls behind
// performance.now() (a browser's audio thread that was held up, a slower
// audio clock) the page's clock falls behind with it, so the picture keeps
// to the sound. The readings also give the music its turn (what is heard,
// and the cues heard) every few ms. A sleep shorter than a
// millisecond is a bare turn of the event loop through a message, which
// the browser does not stretch to 4 ms the way it does chained timeouts.
#include <emscripten.h>

#include "platform/clock.h"
#include "platform/web/web_backend.h"

namespace {

// clang-format off
EM_ASYNC_JS(void, page_sleep_ms, (double ms), {
    // The music's turn first: what is heard, and the cues that came with
    // it (the page's timers may come late while the show runs).
    if (Module["brovanelMusic"])
        Module["brovanelMusic"].service();
    if (ms < 1) {
        // One channel for every turn: a new one each time leaves thousands
        // of ports a second to the collector, whose pauses stop the page.
        if (!Module["brovanelTurn"]) {
            var channel = new MessageChannel();
            var waiting = [];
            channel.port1.onmessage = function() { waiting.shift()(); };
            Module["brovanelTurn"] = function() {
                return new Promise(function(resolve) {
                    waiting.push(resolve);
                    channel.port2.postMessage(0);
                });
            };
        }
        await Module["brovanelTurn"]();
    } else {
        await new Promise(function(resolve) { setTimeout(resolve, ms); });
    }
});
EM_JS(void, page_music_turn, (), {
    if (Module["brovanelMusic"])
        Module["brovanelMusic"].service();
});

// performance.now(), less what the page's clock has fallen behind it to
// follow the music.
EM_JS(double, page_clock_ms, (), {
    return performance.now() - (Module["brovanelClockLag"] || 0);
});
// clang-format on

// How often the clock's readings give the music its turn, in ms.
constexpr double music_turn_ms = 2;
double last_music_turn_ms = 0;
uint64_t last_reading_ns = 0;

uint64_t page_now_ns()
{
    double now = emscripten_get_now();
    // A show that runs on without a break for a while (catching up after
    // the page's thread was held up) still looks at what is heard every few
    // ms, so that its show time passes no cue's row before the cue is in.
    if (now - last_music_turn_ms >= music_turn_ms) {
        last_music_turn_ms = now;
        page_music_turn();
    }
    // The clock never goes back: one that has just fallen behind the music
    // stands still until it is there.
    uint64_t reading = static_cast<uint64_t>(page_clock_ms() * 1000000.0);
    last_reading_ns = reading > last_reading_ns ? reading : last_reading_ns;
    return last_reading_ns;
}

void page_sleep_ns(uint64_t ns)
{
    page_sleep_ms(static_cast<double>(ns) / 1000000.0);
}

const RealTimeSource page_time = {page_now_ns, page_sleep_ns};

}  // namespace

void web_use_page_clock()
{
    clock_use_real_time_source(&page_time);
    // The start of the show's time is the moment the backends are chosen.
    if (!clock_is_virtual())
        clock_use_real(clock_refresh_rate());
}

// The show's clock as the page reads it for its log, in ms.
extern "C" EMSCRIPTEN_KEEPALIVE double web_show_time_ms()
{
    return static_cast<double>(platform_clock_peek());
}
