// The display in a browser page: the back buffer is 32-bit memory whose
// bytes are in the canvas's own order (R, G, B, A), put on the page's
// <canvas> with putImageData at each flip. The canvas keeps the frame's own
// size; the page's style sheet scales it to the 4:3 picture. Keys come
// from the page's key handler as the key codes of PlatformEvent; hiding the
// tab deactivates the show and showing it again activates it.
//
// The flip waits for the browser's next animation frame when the page's
// frame rate is the show's refresh (or faster: then after the refresh
// boundary), as a present waits for the monitor's blank.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/refresh_pacer.h"
#include "platform/web/web_backend.h"

namespace {

struct WebDisplay {
    uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    bool open = false;
};

WebDisplay web;

// clang-format off
EM_JS(int, page_canvas_open, (int width, int height), {
    var canvas = Module["canvas"];
    if (!canvas)
        return 0;
    canvas.width = width;
    canvas.height = height;
    var context = canvas.getContext("2d", {alpha: false});
    if (!context)
        return 0;
    Module["brovanelFrame"] = {context: context, image: context.createImageData(width, height)};
    // The page is on show: the display starts out activated, as a window
    // that opens in front does.
    Module["brovanelEvents"].push(3 * 0x10000);
    if (Module["onDisplayOpen"])
        Module["onDisplayOpen"](width, height);
    return 1;
});

EM_JS(void, page_canvas_put, (const uint8_t* pixels, int bytes), {
    var frame = Module["brovanelFrame"];
    if (!frame)
        return;
    frame.image.data.set(HEAPU8.subarray(pixels, pixels + bytes));
    frame.context.putImageData(frame.image, 0, 0);
    Module["brovanelFlips"] = (Module["brovanelFlips"] || 0) + 1;
    if (Module["brovanelFlips"] == 1 && Module["onFirstFrame"])
        Module["onFirstFrame"]();
});

// The page's measured animation frame rate in Hz; 0 when unknown.
EM_JS(int, page_frame_rate, (), {
    return Module["brovanelFrameRate"] | 0;
});

EM_ASYNC_JS(void, page_wait_animation_frame, (), {
    await new Promise(function(resolve) { requestAnimationFrame(function() { resolve(); }); });
});

// The next queued event as kind * 0x10000 + key + (Alt ? 0x1000 : 0); -1
// when there is none.
EM_JS(int, page_next_event, (), {
    var queue = Module["brovanelEvents"];
    if (!queue || queue.length == 0)
        return -1;
    return queue.shift();
});

EM_JS(int, page_toggle_fullscreen, (), {
    if (Module["toggleFullscreen"])
        return Module["toggleFullscreen"]() ? 1 : 0;
    return 0;
});

EM_JS(int, page_message, (const char* caption, const char* text), {
    if (!Module["showMessage"])
        return 0;
    Module["showMessage"](UTF8ToString(caption), UTF8ToString(text));
    return 1;
});
// clang-format on

// Event kinds as the page queues them.
constexpr int page_key = 1;
constexpr int page_hidden = 2;
constexpr int page_shown = 3;
constexpr int page_closing = 4;
constexpr int page_alt = 0x1000;

bool waits_for_frames()
{
    return present_pacing() != PresentPacing::wait;
}

bool web_open(int width, int height, const char*, const DisplayOptions&, PixelFormatInfo* format)
{
    std::free(web.pixels);
    web.pixels = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(width) * height, 4));
    if (!web.pixels || !page_canvas_open(width, height)) {
        std::fprintf(stderr, "brovanel: the page has no canvas to draw on\n");
        return false;
    }
    web.width = width;
    web.height = height;
    web.open = true;
    // Bytes R, G, B, A in memory: read as little-endian 32-bit words.
    *format = pixel_format_info(DisplayPixelFormat::rgb32_swapped);
    set_present_pacing(choose_present_pacing(page_frame_rate(), clock_refresh_rate()));
    return true;
}

bool web_poll_event(PlatformEvent* event)
{
    int next = page_next_event();
    if (next < 0)
        return false;
    int kind = next / 0x10000;
    event->key = 0;
    event->alt = false;
    switch (kind) {
    case page_key:
        event->kind = PlatformEventKind::key_down;
        event->key = next & 0xFFF;
        event->alt = (next & page_alt) != 0;
        break;
    case page_hidden: event->kind = PlatformEventKind::deactivate; break;
    case page_shown: event->kind = PlatformEventKind::activate; break;
    case page_closing: event->kind = PlatformEventKind::close_request; break;
    default: event->kind = PlatformEventKind::set_cursor; break;
    }
    return true;
}

void web_restore()
{
}

bool web_lock(uint8_t** pixels, int* pitch)
{
    if (!web.pixels)
        return false;
    *pixels = web.pixels;
    *pitch = web.width * 4;
    return true;
}

void web_unlock()
{
}

// The canvas shows every pixel opaque whatever the converters left in the
// fourth byte.
void put_frame()
{
    size_t count = static_cast<size_t>(web.width) * web.height;
    auto* words = reinterpret_cast<uint32_t*>(web.pixels);
    for (size_t i = 0; i < count; ++i)
        words[i] |= 0xFF000000u;
    page_canvas_put(web.pixels, static_cast<int>(count * 4));
}

void web_flip()
{
    if (!web.open)
        return;
    put_frame();
    if (waits_for_frames())
        page_wait_animation_frame();
}

void web_redraw()
{
    if (web.open)
        put_frame();
}

bool web_toggle_fullscreen()
{
    return page_toggle_fullscreen() != 0;
}

int web_ask_yes_no(const char*, const char*)
{
    // The page answers the size question with --size; a question it did
    // not answer gets the larger size.
    return 6;
}

bool web_message_box(const char* caption, const char* text)
{
    return page_message(caption, text) != 0;
}

void web_close()
{
    std::free(web.pixels);
    web = WebDisplay();
}

const DisplayBackend web_backend = {
    web_open, web_poll_event, web_restore,    web_lock,  web_unlock,           web_flip,
    web_ask_yes_no, web_message_box, web_close, web_redraw, web_toggle_fullscreen,
};

}  // namespace

const DisplayBackend* web_display_backend()
{
    return &web_backend;
}
