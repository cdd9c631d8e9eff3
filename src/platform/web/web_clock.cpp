// Real time in the browser: performance.now() for the tick count, and
// sleeps that hand the page back to the browser (its events, its audio
// callbacks, its painting) until they end. A sleep shorter than a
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
// clang-format on

uint64_t page_now_ns()
{
    return static_cast<uint64_t>(emscripten_get_now() * 1000000.0);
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
