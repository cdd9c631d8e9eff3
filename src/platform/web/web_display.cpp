// The display in a browser page: the back buffer is 32-bit memory whose
// bytes are in the canvas's own order (R, G, B, A), put with putImageData
// at each flip on a canvas of the frame's own size, which the page draws
// onto its canvas on show as a window does: scaled up by whole factors
// with nearest neighbour, then fitted to the picture's aspect
// (web_fit_picture; A and I change the fit as in a window). Keys come
// from the page's key handler as the key codes of PlatformEvent; hiding the
// tab deactivates the show and showing it again activates it. The
// on-screen display goes to the page as its content (osd_content), which
// the page shows with elements of its own over the picture, whenever it
// changes: at each flip, and at each redraw while the show is paused.
//
// The flip puts the frame on the canvas at the page's first animation
// frame from the time the refresh pacer names on (half a refresh before
// the frame's boundary), as a present waits for the monitor's blank: at
// each animation frame the page shows the frame whose time has come,
// whatever the display's rate, without measuring it, and a display slower
// than the refresh has the pacer leave out the frames it cannot show in
// time. A page that gives no animation frame for a while (a hidden or
// throttled tab) is not waited for longer than 250 ms.
#include <emscripten.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/osd.h"
#include "platform/picture_fit.h"
#include "platform/refresh_pacer.h"
#include "platform/terminal.h"
#include "platform/web/web_backend.h"

namespace {

struct WebDisplay {
    uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    bool open = false;
    PictureAspect aspect = PictureAspect::four_three;
    bool integer_scale = false;
    uint64_t osd_generation = 0;  // of the content the page shows; 0: none yet
};

WebDisplay web;

// clang-format off
EM_JS(int, page_canvas_open, (int width, int height), {
    // The frame goes onto a canvas of its own size; the page draws that
    // onto the canvas on show at the size it chooses (drawFrame).
    var canvas = document.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
    var context = canvas.getContext("2d", {alpha: false});
    if (!context || !Module["drawFrame"])
        return 0;
    Module["brovanelFrame"] = {canvas: canvas, context: context, image: context.createImageData(width, height)};
    // The page is on show: the display starts out activated, as a window
    // that opens in front does.
    Module["brovanelEvents"].push(3 * 0x10000);
    if (Module["onDisplayOpen"])
        Module["onDisplayOpen"](width, height);
    return 1;
});

// Puts the frame (`bytes` bytes at `pixels`) on the canvas at the first
// animation frame from `wait_ms` ms on; with 0 bytes the canvas keeps the
// frame it shows, which is this one (an unchanged frame costs no copy and
// no drawing). `show_ms` is its time in the show, for the page's onFramePut.
EM_ASYNC_JS(void, page_canvas_present, (const uint8_t* pixels, int bytes, double wait_ms, double show_ms), {
    var frame = Module["brovanelFrame"];
    if (!frame)
        return;
    // The music's turn first: what is heard, and the cues that came with it.
    if (Module["brovanelMusic"])
        Module["brovanelMusic"].service();
    if (wait_ms >= 0) {
        var from = performance.now() + wait_ms;
        var stamp;
        do {
            stamp = await new Promise(function(resolve) {
                var timer = 0;
                var request = requestAnimationFrame(function(time) {
                    clearTimeout(timer);
                    resolve(time);
                });
                timer = setTimeout(function() {
                    cancelAnimationFrame(request);
                    resolve(-1);
                }, 250);
            });
        } while (stamp >= 0 && stamp < from);
    }
    if (bytes > 0) {
        frame.image.data.set(HEAPU8.subarray(pixels, pixels + bytes));
        frame.context.putImageData(frame.image, 0, 0);
        Module["drawFrame"](frame.canvas);
    }
    Module["brovanelFlips"] = (Module["brovanelFlips"] || 0) + 1;
    Module["brovanelShownMs"] = show_ms;
    if (Module["brovanelFlips"] == 1 && Module["onFirstFrame"])
        Module["onFirstFrame"]();
    if (Module["onFramePut"])
        Module["onFramePut"](show_ms);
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

EM_JS(void, page_viewer_state, (int paused, int volume, int muted, const char* scene), {
    if (Module["onViewerState"])
        Module["onViewerState"]({paused: !!paused, volume: volume, muted: !!muted, scene: UTF8ToString(scene)});
});

// The on-screen display's content: the message and its bar, the
// fast-forward's progress, and the key help's title (its lines follow with
// page_osd_help_line; no title: no help).
EM_JS(void, page_osd, (const char* message, int bar, int progress, const char* progress_title, int permille,
                       const char* progress_detail, const char* help_title), {
    Module["brovanelOsd"] = {
        message: UTF8ToString(message), bar: bar,
        progress: progress ? {title: UTF8ToString(progress_title), permille: permille,
                              detail: UTF8ToString(progress_detail)} : null,
        help: help_title ? {title: UTF8ToString(help_title), lines: []} : null,
    };
});

EM_JS(void, page_osd_help_line, (const char* keys, const char* what), {
    Module["brovanelOsd"].help.lines.push([UTF8ToString(keys), UTF8ToString(what)]);
});

EM_JS(void, page_osd_done, (), {
    if (Module["onOsd"])
        Module["onOsd"](Module["brovanelOsd"]);
});

EM_JS(void, page_fit_changed, (), {
    if (Module["onFitChanged"])
        Module["onFitChanged"]();
});
// clang-format on

// Event kinds as the page queues them.
constexpr int page_key = 1;
constexpr int page_hidden = 2;
constexpr int page_shown = 3;
constexpr int page_closing = 4;
constexpr int page_alt = 0x1000;

bool web_open(int width, int height, const char*, const DisplayOptions& options, PixelFormatInfo* format,
              std::string* error)
{
    web.aspect = options.aspect;
    web.integer_scale = options.integer_scale;
    web.osd_generation = 0;
    std::free(web.pixels);
    web.pixels = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(width) * height, 4));
    if (!web.pixels || !page_canvas_open(width, height)) {
        *error = "the page has no canvas to draw on";
        return false;
    }
    web.width = width;
    web.height = height;
    web.open = true;
    // Bytes R, G, B, A in memory: read as little-endian 32-bit words.
    *format = pixel_format_info(DisplayPixelFormat::rgb32_swapped);
    set_present_pacing(PresentPacing::animation_frame);
    return true;
}

bool web_poll_event(PlatformEvent* event)
{
    int next = page_next_event();
    if (next < 0)
        return false;
    int kind = next / 0x10000;
    *event = PlatformEvent();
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

// Hands the page the on-screen display's content when it has changed.
void forward_osd()
{
    uint64_t now = wall_clock_ms();
    uint64_t generation = osd_generation(now);
    if (generation == web.osd_generation)
        return;
    web.osd_generation = generation;
    OsdContent content = osd_content(now);
    page_osd(content.message.c_str(), content.bar, content.progress ? 1 : 0, content.progress_title.c_str(),
             content.permille, content.progress_detail.c_str(), content.help ? content.help_title.c_str() : nullptr);
    if (content.help)
        for (const OsdHelpLine& line : *content.help)
            page_osd_help_line(line.keys, line.what);
    page_osd_done();
}

// The canvas shows every pixel opaque whatever the converters left in the
// fourth byte. `wait_ms` < 0 puts the frame at once; an unchanged frame
// (`changed` false) only waits as a new one would.
void put_frame(double wait_ms, bool changed)
{
    size_t count = static_cast<size_t>(web.width) * web.height;
    if (!changed) {
        page_canvas_present(web.pixels, 0, wait_ms, platform_clock_peek());
        return;
    }
    auto* words = reinterpret_cast<uint32_t*>(web.pixels);
    for (size_t i = 0; i < count; ++i)
        words[i] |= 0xFF000000u;
    page_canvas_present(web.pixels, static_cast<int>(count * 4), wait_ms, platform_clock_peek());
}

// The wait the pacer asks of the frame being presented, in ms.
double present_wait_ms()
{
    uint64_t from = pace_present_from_ns();
    uint64_t now = real_clock_ns();
    return from > now ? static_cast<double>(from - now) / 1e6 : 0;
}

// The canvas keeps its picture, and the page draws it again itself when
// its size changes: a paused show redraws only what is over the picture.
void web_redraw()
{
    if (web.open)
        forward_osd();
}

void web_flip()
{
    if (!web.open)
        return;
    forward_osd();
    // Headless (never on a page as it stands) nothing waits.
    put_frame(clock_is_virtual() ? -1 : present_wait_ms(), true);
}

bool web_keeps_frame()
{
    return web.open;
}

// The canvas still shows the frame, and the page draws it again itself when
// its size changes: the flip only waits for its animation frame.
bool web_flip_unchanged()
{
    forward_osd();
    put_frame(present_wait_ms(), false);
    return true;
}

void web_show_viewer_state(const ViewerState& state)
{
    page_viewer_state(state.paused ? 1 : 0, state.volume, state.muted ? 1 : 0, state.scene);
}

void web_set_fit(PictureAspect aspect, bool integer_scale)
{
    web.aspect = aspect;
    web.integer_scale = integer_scale;
    page_fit_changed();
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
    web_open,       web_poll_event,  web_restore, web_lock,   web_unlock,            web_flip,
    web_ask_yes_no, web_message_box, web_close,   web_redraw, web_toggle_fullscreen, web_set_fit,
    web_show_viewer_state, web_keeps_frame, web_flip_unchanged,
};

// The picture's place on the page's stage of `output_width` x
// `output_height` device pixels, as a window's: whole factors first
// (columns, rows: the first at or above the final size), then the
// rectangle of the final fit. Read by the page
// as six ints: x, y, width, height, factor_x, factor_y.
int fit[6];

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE int* web_fit_picture(int frame_width, int frame_height, int output_width,
                                                     int output_height)
{
    PictureFit f = fit_picture(frame_width, frame_height, output_width, output_height, web.aspect, web.integer_scale);
    fit[0] = f.x;
    fit[1] = f.y;
    fit[2] = f.width;
    fit[3] = f.height;
    fit[4] = f.factor_x;
    fit[5] = f.factor_y;
    return fit;
}

const DisplayBackend* web_display_backend()
{
    return &web_backend;
}
