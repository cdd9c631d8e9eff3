// The display in a browser page: the back buffer is 32-bit memory whose
// bytes are in the canvas's own order (R, G, B, A), put with putImageData
// at each flip on a canvas of the frame's own size, which the page draws
// onto its canvas on show as a window does: scaled up by whole factors
// with nearest neighbour, then fitted to the picture's aspect
// (web_fit_picture; A and I change the fit as in a window). Keys come
// from the page's key handler as the key codes of PlatformEvent with their
// modifiers; hiding the tab deactivates the show and showing it again
// activates it. The mouse moving over the picture is a pointer_moved, and
// the page's timeline slider seeks through web_seek_to_ms, a timeline_seek
// handed out at the next pump (the latest position wins). The on-screen
// display goes to the page as its content (osd_content: the timeline with
// it), which the page shows with elements of its own over the picture,
// whenever it changes: at each flip, and at each redraw while the show is
// paused.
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
#include "platform/virtual_clock.h"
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
    // The page's timeline slider: the latest position asked for, not yet
    // handed out as an event.
    bool seek_pending = false;
    uint32_t seek_ms = 0;
    bool seek_final = false;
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
// no drawing). `show_samples` is the frame's time in the show (samples at
// 48 kHz): the page keeps it, and its whole ms, for its address and its
// onFramePut.
EM_ASYNC_JS(void, page_canvas_present, (const uint8_t* pixels, int bytes, double wait_ms, double show_samples), {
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
    var show_ms = Math.floor(show_samples / 48);
    Module["brovanelFlips"] = (Module["brovanelFlips"] || 0) + 1;
    Module["brovanelShownMs"] = show_ms;
    Module["brovanelShownSamples"] = show_samples;
    if (Module["brovanelFlips"] == 1 && Module["onFirstFrame"])
        Module["onFirstFrame"]();
    if (Module["onFrameShown"])
        Module["onFrameShown"](show_samples);
    if (Module["onFramePut"])
        Module["onFramePut"](show_ms);
});

// The next queued event as kind * 0x10000 + key + (Alt ? 0x1000 : 0) +
// (Shift ? 0x2000 : 0) + (Ctrl ? 0x4000 : 0); -1 when there is none.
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

EM_JS(void, page_viewer_state, (int paused, int volume, int muted, const char* scene, int landings), {
    if (Module["onViewerState"])
        Module["onViewerState"]({paused: !!paused, volume: volume, muted: !!muted, scene: UTF8ToString(scene),
                                 landings: landings});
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

// The timeline, when it is up: the show time of the frame on screen, the
// show's length (0: not known yet), whether it stays up (a paused show);
// its scene marks follow with page_osd_mark.
EM_JS(void, page_osd_timeline, (double now_ms, double length_ms, int pinned), {
    Module["brovanelOsd"].timeline = {now: now_ms, length: length_ms, pinned: !!pinned, marks: []};
});

EM_JS(void, page_osd_mark, (const char* name, double ms), {
    Module["brovanelOsd"].timeline.marks.push({name: UTF8ToString(name), ms: ms});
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
constexpr int page_pointer_moved = 5;
constexpr int page_alt = 0x1000;
constexpr int page_shift = 0x2000;
constexpr int page_ctrl = 0x4000;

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
    *event = PlatformEvent();
    if (web.seek_pending) {
        web.seek_pending = false;
        event->kind = PlatformEventKind::timeline_seek;
        event->seek_ms = web.seek_ms;
        event->seek_final = web.seek_final;
        return true;
    }
    int next = page_next_event();
    if (next < 0)
        return false;
    int kind = next / 0x10000;
    switch (kind) {
    case page_key:
        event->kind = PlatformEventKind::key_down;
        event->key = next & 0xFFF;
        event->alt = (next & page_alt) != 0;
        event->shift = (next & page_shift) != 0;
        event->ctrl = (next & page_ctrl) != 0;
        break;
    case page_hidden: event->kind = PlatformEventKind::deactivate; break;
    case page_shown: event->kind = PlatformEventKind::activate; break;
    case page_closing: event->kind = PlatformEventKind::close_request; break;
    case page_pointer_moved: event->kind = PlatformEventKind::pointer_moved; break;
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
    if (content.timeline_up) {
        const OsdTimeline& timeline = content.timeline;
        page_osd_timeline(timeline.now_ms, timeline.length_ms, timeline.pinned ? 1 : 0);
        for (const OsdTimelineMark& mark : timeline.marks)
            page_osd_mark(mark.name.c_str(), mark.ms);
    }
    page_osd_done();
}

// The canvas shows every pixel opaque whatever the converters left in the
// fourth byte. `wait_ms` < 0 puts the frame at once; an unchanged frame
// (`changed` false) only waits as a new one would. `shown_samples` is the
// frame's show time.
void put_frame(double wait_ms, bool changed, uint64_t shown_samples)
{
    size_t count = static_cast<size_t>(web.width) * web.height;
    auto samples = static_cast<double>(shown_samples);
    if (!changed) {
        page_canvas_present(web.pixels, 0, wait_ms, samples);
        return;
    }
    auto* words = reinterpret_cast<uint32_t*>(web.pixels);
    for (size_t i = 0; i < count; ++i)
        words[i] |= 0xFF000000u;
    page_canvas_present(web.pixels, static_cast<int>(count * 4), wait_ms, samples);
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
    put_frame(clock_is_virtual() ? -1 : present_wait_ms(), true, virtual_clock_samples());
}

// A seek that lands between two flips: the frame on screen at its target,
// put on the canvas at once.
void web_show_now(uint64_t shown_samples)
{
    if (!web.open)
        return;
    forward_osd();
    put_frame(-1, true, shown_samples);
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
    put_frame(present_wait_ms(), false, virtual_clock_samples());
    return true;
}

void web_show_viewer_state(const ViewerState& state)
{
    page_viewer_state(state.paused ? 1 : 0, state.volume, state.muted ? 1 : 0, state.scene,
                      static_cast<int>(state.landings));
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

int web_ask_yes_no(const char*, const char*, const BoxLimits&, BoxEnd* end)
{
    *end = BoxEnd::answered;
    // The page answers the size question with --size; a question it did
    // not answer gets the larger size.
    return 6;
}

// The page's message stands beside the show and waits for nobody.
BoxEnd web_message_box(const char* caption, const char* text, const BoxLimits&)
{
    return page_message(caption, text) != 0 ? BoxEnd::answered : BoxEnd::not_shown;
}

void web_close()
{
    std::free(web.pixels);
    web = WebDisplay();
}

const DisplayBackend web_backend = {
    web_open,       web_poll_event,  web_restore, web_lock,   web_unlock,            web_flip,
    web_ask_yes_no, web_message_box, web_close,   web_redraw, web_toggle_fullscreen, web_set_fit,
    web_show_viewer_state, web_keeps_frame, web_flip_unchanged, web_show_now,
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

// The page's timeline slider asks for the show time `ms` (`final`: the
// drag's release, or Enter): handed to the show as a timeline_seek at its
// next pump, as a window's pointer on its timeline is. Until then a later
// position replaces it. Nothing of the show runs here: the page may call it
// while the show waits anywhere.
extern "C" EMSCRIPTEN_KEEPALIVE void web_seek_to_ms(double ms, int final)
{
    web.seek_pending = true;
    web.seek_ms = ms <= 0 ? 0 : ms >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(ms);
    web.seek_final = final != 0;
}

const DisplayBackend* web_display_backend()
{
    return &web_backend;
}
