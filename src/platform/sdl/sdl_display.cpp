// The display in an SDL2 window: a renderer and a streaming texture in one
// of the six back-buffer formats. The finished frame is scaled up by whole
// factors with nearest neighbour into a second texture, then once with
// linear filtering into the rectangle picture_fit gives, between black bars.
// The window is resizable; Alt+Enter and F11 switch it to full-screen and
// back. The cursor is hidden only in full-screen, and there too while the
// on-screen display's timeline is up, while the mouse drags on it and for
// osd_message_ms after the mouse moved. The left button's presses, drags
// and releases on the timeline become timeline_seek events, found in the
// overlay's pixels (timeline_pointer.h). The present waits for
// the monitor's blank where that suits the show's refresh (see
// refresh_pacer.h). The on-screen display (osd.h) is laid over the window's
// picture in a texture of its own, after the frame is final.
#include <SDL.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/osd.h"
#include "platform/picture_fit.h"
#include "platform/refresh_pacer.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_box_process.h"
#include "platform/sdl/sdl_display_lost.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/stop_signals.h"
#include "platform/terminal.h"
#include "platform/timeline_pointer.h"
#include "platform/window_icon.h"

namespace {

struct SdlDisplay {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    // The nearest-neighbour step's target and its size; none when the
    // renderer has no render targets (then one linear scale does it all).
    SDL_Texture* upscaled = nullptr;
    int upscaled_width = 0;
    int upscaled_height = 0;
    bool targets_work = true;
    DisplayOptions options;
    Uint32 texture_format = 0;
    int width = 0;
    int height = 0;
    bool texture_lost = false;
    bool video_started = false;
    bool can_vsync = false;  // the renderer's present can wait for the blank
    // The on-screen display's image, its size and what it shows.
    SDL_Texture* osd = nullptr;
    int osd_width = 0;
    int osd_height = 0;
    uint64_t osd_generation = 0;
    // What the last present showed around the frame: whether the on-screen
    // display was up and its generation then; and whether the window has
    // changed since (size, exposure, fit), so that an unchanged frame is
    // drawn again only when something around it changed.
    bool presented_osd = false;
    uint64_t presented_osd_generation = 0;
    bool window_changed = true;
    // The mouse over the timeline; whether the window was full-screen when
    // last looked at, the cursor shown and until when it stays for the
    // mouse's motion; a drag the lost focus ended, still to be reported.
    TimelinePointer pointer;
    bool fullscreen_seen = false;
    bool cursor_shown = true;
    uint64_t cursor_until_ms = 0;
    bool drag_cut = false;
    bool stop_signal_told = false;  // a stop signal's close_request went out
    // The window's place and size when last seen as a window.
    bool place_known = false;
    WindowPlace place;
    // Motion in this pump (and whether any of it moved at all), and where
    // on the screen the pointer was when the last pump with motion looked.
    bool motion_seen = false;
    bool motion_moved = false;
    bool pointer_known = false;
    int pointer_x = 0;
    int pointer_y = 0;
};

SdlDisplay sdl;

Uint32 sdl_format(DisplayPixelFormat format)
{
    // SDL names packed formats by their masks and 24-bit ones by byte
    // order: BGR24 is bytes B, G, R (red mask 0xFF0000 read little-endian).
    switch (format) {
    case DisplayPixelFormat::rgb32: return SDL_PIXELFORMAT_ARGB8888;
    case DisplayPixelFormat::rgb32_swapped: return SDL_PIXELFORMAT_ABGR8888;
    case DisplayPixelFormat::rgb24: return SDL_PIXELFORMAT_BGR24;
    case DisplayPixelFormat::rgb24_swapped: return SDL_PIXELFORMAT_RGB24;
    case DisplayPixelFormat::rgb565: return SDL_PIXELFORMAT_RGB565;
    case DisplayPixelFormat::rgb565_swapped: return SDL_PIXELFORMAT_BGR565;
    }
    return SDL_PIXELFORMAT_ARGB8888;
}

bool create_texture()
{
    if (sdl.texture)
        SDL_DestroyTexture(sdl.texture);
    sdl.texture = SDL_CreateTexture(sdl.renderer, sdl.texture_format, SDL_TEXTUREACCESS_STREAMING,
                                    sdl.width, sdl.height);
    if (sdl.texture)
        SDL_SetTextureScaleMode(sdl.texture, SDL_ScaleModeNearest);
    // Targets lose their contents with the device: made again when drawn.
    if (sdl.upscaled)
        SDL_DestroyTexture(sdl.upscaled);
    sdl.upscaled = nullptr;
    if (sdl.osd)
        SDL_DestroyTexture(sdl.osd);
    sdl.osd = nullptr;
    return sdl.texture != nullptr;
}

// The monitor's refresh decides whether the present waits for its blank:
// only when that blank comes at the show's refresh rate or faster.
// Called when the window opens and when it moves to another monitor.
void choose_pacing()
{
    int monitor_hz = 0;
    SDL_DisplayMode mode;
    if (sdl.can_vsync && SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(sdl.window), &mode) == 0)
        monitor_hz = mode.refresh_rate;
    PresentPacing pacing = choose_present_pacing(monitor_hz, clock_refresh_rate());
    // A renderer that cannot turn its vsync off keeps waiting for the blank.
    if (sdl.can_vsync && SDL_RenderSetVSync(sdl.renderer, pacing == PresentPacing::wait ? 0 : 1) != 0 &&
        pacing == PresentPacing::wait)
        pacing = PresentPacing::wait_then_vsync;
    set_present_pacing(pacing);
}

bool sdl_says_fullscreen()
{
    return sdl.window && (SDL_GetWindowFlags(sdl.window) & SDL_WINDOW_FULLSCREEN) != 0;
}

// Full-screen by our toggle, or by the window manager's own request, which
// SDL does not always report: then the window covers its whole display.
bool is_fullscreen()
{
    if (!sdl.window)
        return false;
    if (sdl_says_fullscreen())
        return true;
    SDL_Rect bounds;
    int x = 0, y = 0, w = 0, h = 0;
    int display = SDL_GetWindowDisplayIndex(sdl.window);
    if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0)
        return false;
    SDL_GetWindowPosition(sdl.window, &x, &y);
    SDL_GetWindowSize(sdl.window, &w, &h);
    Uint32 flags = SDL_GetWindowFlags(sdl.window);
    bool maximized = (flags & SDL_WINDOW_MAXIMIZED) != 0;
    return !maximized && x == bounds.x && y == bounds.y && w == bounds.w && h == bounds.h;
}

// In full-screen (however it was reached: our toggle or the window
// manager's) the cursor is shown only for the timeline: while it is up or
// dragged, and for a while after the mouse moved, as the viewer then
// shows it.
bool cursor_wanted(uint64_t now)
{
    return !sdl.fullscreen_seen || now < sdl.cursor_until_ms || timeline_pointer_dragging(sdl.pointer) ||
           osd_timeline_shown(now);
}

// Shows or hides the cursor when what is wanted changed (at each present).
void apply_cursor(uint64_t now)
{
    bool wanted = cursor_wanted(now);
    if (wanted != sdl.cursor_shown) {
        SDL_ShowCursor(wanted ? SDL_ENABLE : SDL_DISABLE);
        sdl.cursor_shown = wanted;
    }
}

// Looks at whether the window is full-screen and sets the cursor anew.
void update_cursor()
{
    sdl.fullscreen_seen = is_fullscreen();
    sdl.cursor_shown = cursor_wanted(wall_clock_ms());
    SDL_ShowCursor(sdl.cursor_shown ? SDL_ENABLE : SDL_DISABLE);
}

// The intermediate texture of width x height, made when the size changes.
bool ensure_upscaled(int width, int height)
{
    if (sdl.upscaled && sdl.upscaled_width == width && sdl.upscaled_height == height)
        return true;
    if (sdl.upscaled)
        SDL_DestroyTexture(sdl.upscaled);
    sdl.upscaled = SDL_CreateTexture(sdl.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width,
                                     height);
    if (!sdl.upscaled)
        return false;
    SDL_SetTextureScaleMode(sdl.upscaled, SDL_ScaleModeLinear);
    sdl.upscaled_width = width;
    sdl.upscaled_height = height;
    return true;
}

// The on-screen display over the whole window, when it shows anything: its
// image is drawn anew only when what it shows or the window's size changed,
// at a whole fraction of the window's size, and scaled up without blur.
void draw_osd(uint64_t now, int output_width, int output_height)
{
    if (!osd_visible(now))
        return;
    OsdOverlaySize size = osd_overlay_size(output_width, output_height);
    int scale = size.scale, width = size.width, height = size.height;
    if (!sdl.osd || sdl.osd_width != width || sdl.osd_height != height) {
        if (sdl.osd)
            SDL_DestroyTexture(sdl.osd);
        sdl.osd = SDL_CreateTexture(sdl.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width,
                                    height);
        if (!sdl.osd)
            return;
        SDL_SetTextureBlendMode(sdl.osd, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(sdl.osd, SDL_ScaleModeNearest);
        sdl.osd_width = width;
        sdl.osd_height = height;
        sdl.osd_generation = 0;
    }
    uint64_t generation = osd_generation(now);
    void* pixels = nullptr;
    int pitch = 0;
    if (generation != sdl.osd_generation && SDL_LockTexture(sdl.osd, nullptr, &pixels, &pitch) == 0) {
        osd_draw(now, static_cast<uint32_t*>(pixels), width, height, pitch / 4);
        SDL_UnlockTexture(sdl.osd);
        sdl.osd_generation = generation;
    }
    SDL_Rect destination = {0, 0, width * scale, height * scale};
    SDL_RenderCopy(sdl.renderer, sdl.osd, nullptr, &destination);
}

// Draws the texture into the window as picture_fit places it, and shows it.
void draw_picture()
{
    int output_width = 0, output_height = 0;
    SDL_GetRendererOutputSize(sdl.renderer, &output_width, &output_height);
    PictureFit fit = fit_picture(sdl.width, sdl.height, output_width, output_height, sdl.options.aspect,
                                 sdl.options.integer_scale);
    SDL_Rect destination = {fit.x, fit.y, fit.width, fit.height};
    SDL_Texture* source = sdl.texture;
    // Whole factors need only the nearest-neighbour step, straight to the
    // window; so does a renderer without a graphics card, for which the
    // intermediate picture costs more than it is worth (one linear scale).
    bool exact = fit.width == sdl.width * fit.factor_x && fit.height == sdl.height * fit.factor_y;
    if (sdl.targets_work && !exact && (fit.factor_x > 1 || fit.factor_y > 1)) {
        if (ensure_upscaled(sdl.width * fit.factor_x, sdl.height * fit.factor_y) &&
            SDL_SetRenderTarget(sdl.renderer, sdl.upscaled) == 0) {
            SDL_RenderCopy(sdl.renderer, sdl.texture, nullptr, nullptr);
            SDL_SetRenderTarget(sdl.renderer, nullptr);
            source = sdl.upscaled;
        } else {
            sdl.targets_work = false;
        }
    }
    // One step only: smooth unless it is by whole factors.
    if (!sdl.targets_work)
        SDL_SetTextureScaleMode(sdl.texture, exact ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    SDL_SetRenderDrawColor(sdl.renderer, 0, 0, 0, 255);
    SDL_RenderClear(sdl.renderer);
    SDL_RenderCopy(sdl.renderer, source, nullptr, &destination);
    uint64_t now = wall_clock_ms();
    draw_osd(now, output_width, output_height);
    SDL_RenderPresent(sdl.renderer);
    sdl.presented_osd = osd_visible(now);
    sdl.presented_osd_generation = osd_generation(now);
    sdl.window_changed = false;
    apply_cursor(now);
}

// The first frame drawn costs the renderer its set-up (well over 100 ms on
// some); done here with a black picture, before the show's clock starts,
// it does not hold back the show's first frame.
void warm_up()
{
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(sdl.texture, nullptr, &pixels, &pitch) == 0) {
        SDL_memset(pixels, 0, static_cast<size_t>(pitch) * sdl.height);
        SDL_UnlockTexture(sdl.texture);
    }
    draw_picture();
}

// The program's icon for the window manager (its title bar, the task list),
// from the PNG built into the program; none when the build made none.
void set_window_icon()
{
    std::vector<uint8_t> rgba;
    int size = 0;
    if (!window_icon_rgba(&rgba, &size))
        return;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), size, size, 32, size * 4,
                                                           SDL_PIXELFORMAT_RGBA32);
    if (!icon)
        return;
    SDL_SetWindowIcon(sdl.window, icon);
    SDL_FreeSurface(icon);
}

// Notes where the window is and how large, while it is a window.
void note_window_place()
{
    Uint32 flags = SDL_GetWindowFlags(sdl.window);
    if (is_fullscreen() || (flags & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0)
        return;
    // The place of the window manager's frame, which is where a window asked
    // to be at a place gets its frame: the window then comes back where it was.
    int top = 0, left = 0;
    if (SDL_GetWindowBordersSize(sdl.window, &top, &left, nullptr, nullptr) != 0)
        top = left = 0;
    SDL_GetWindowPosition(sdl.window, &sdl.place.x, &sdl.place.y);
    sdl.place.x -= left;
    sdl.place.y -= top;
    SDL_GetWindowSize(sdl.window, &sdl.place.width, &sdl.place.height);
    sdl.place_known = true;
}

bool sdl_window_place(WindowPlace* place)
{
    if (sdl.window)
        note_window_place();
    if (!sdl.place_known)
        return false;
    *place = sdl.place;
    return true;
}

// Whether a window of width x height fits the usable part of a screen:
// the first one, or with a place, the one holding that place whole.
bool window_fits(bool placed, int x, int y, int width, int height)
{
    for (int display = 0; display < SDL_GetNumVideoDisplays(); ++display) {
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(display, &usable) != 0)
            continue;
        if (!placed)
            return width <= usable.w && height <= usable.h;
        if (x >= usable.x && y >= usable.y && x + width <= usable.x + usable.w && y + height <= usable.y + usable.h)
            return true;
    }
    return false;
}

// The window's scale: as asked, or the largest whole one whose window fits
// the usable part of the screen (a margin left for the frame).
int window_scale(int width, int height, int asked)
{
    if (asked > 0)
        return asked;
    SDL_Rect usable;
    int scale = 1;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        for (int next = 2; next <= 8; ++next) {
            int w = 0, h = 0;
            window_size_for_scale(width, height, next, sdl.options.aspect, sdl.options.integer_scale, &w, &h);
            if (w > usable.w || h + 32 > usable.h)
                break;
            scale = next;
        }
    }
    return scale;
}

// A mouse event's window point in the overlay's pixels, as draw_osd lays
// the overlay over the renderer's output (whose pixels a high-density
// screen makes more than the window's points).
PointerInput pointer_input(PointerAction action, int x, int y)
{
    int window_width = 0, window_height = 0, output_width = 0, output_height = 0;
    SDL_GetWindowSize(sdl.window, &window_width, &window_height);
    SDL_GetRendererOutputSize(sdl.renderer, &output_width, &output_height);
    OsdOverlaySize size = osd_overlay_size(output_width, output_height);
    PointerInput input;
    input.action = action;
    input.width = size.width;
    input.height = size.height;
    osd_overlay_point(x, y, window_width, window_height, output_width, output_height, &input.x, &input.y);
    return input;
}

// A mouse event of the show's window (not of a message box's): true, with
// `event`, for what is reported at once.
bool mouse_event(const SDL_Event& e, PlatformEvent* event)
{
    uint64_t now = wall_clock_ms();
    switch (e.type) {
    case SDL_MOUSEMOTION:
        if (e.motion.windowID != SDL_GetWindowID(sdl.window))
            return false;
        if (!timeline_pointer_dragging(sdl.pointer)) {
            // Looked at once the pump has nothing else. SDL repeats where
            // the pointer was, without moving, as a window appears under
            // it or comes back from full-screen.
            sdl.motion_seen = true;
            sdl.motion_moved |= e.motion.xrel != 0 || e.motion.yrel != 0;
            return false;
        }
        sdl.cursor_until_ms = now + osd_message_ms;
        return timeline_pointer_input(&sdl.pointer, pointer_input(PointerAction::move, e.motion.x, e.motion.y), now,
                                      event);
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (e.button.windowID != SDL_GetWindowID(sdl.window) || e.button.button != SDL_BUTTON_LEFT)
            return false;
        bool down = e.type == SDL_MOUSEBUTTONDOWN;
        bool was_dragging = timeline_pointer_dragging(sdl.pointer);
        bool got = timeline_pointer_input(
            &sdl.pointer, pointer_input(down ? PointerAction::press : PointerAction::release, e.button.x, e.button.y),
            now, event);
        // A drag goes on outside the window until the button is released.
        if (timeline_pointer_dragging(sdl.pointer) != was_dragging)
            SDL_CaptureMouse(timeline_pointer_dragging(sdl.pointer) ? SDL_TRUE : SDL_FALSE);
        return got;
    }
    default:
        return false;
    }
}

// Whether the renderer is OpenGL drawn by the processor (Mesa's llvmpipe
// or softpipe, as on a machine or virtual display without a graphics card).
bool opengl_without_graphics_card(SDL_Renderer* renderer)
{
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || SDL_strncmp(info.name, "opengl", 6) != 0)
        return false;
    using GetString = const unsigned char* (*)(unsigned int);
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned int gl_renderer = 0x1F01;
    const unsigned char* name = get_string ? get_string(gl_renderer) : nullptr;
    if (!name)
        return false;
    const char* text = reinterpret_cast<const char*>(name);
    for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"}) {
        if (SDL_strstr(text, software))
            return true;
    }
    return false;
}

bool sdl_open(int width, int height, const char* title, const DisplayOptions& options, PixelFormatInfo* format,
              std::string* error)
{
    if (!sdl.video_started) {
        sdl_leave_signals_alone();
        // Wayland can be reached only through WAYLAND_DISPLAY or the
        // runtime folder: without both, not tried, so that its library's
        // complaint does not come before the reason this program gives.
        if (!SDL_getenv("SDL_VIDEODRIVER") && !SDL_getenv("WAYLAND_DISPLAY") && !SDL_getenv("XDG_RUNTIME_DIR"))
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,kmsdrm,offscreen");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            *error = std::string("SDL: ") + SDL_GetError();
            return false;
        }
        sdl.video_started = true;
    }
    // SDL falls back to its offscreen driver when there is no display server;
    // a window nobody can see is no window, unless that driver was asked for.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) &&
        !(asked && SDL_strcmp(asked, driver) == 0)) {
        *error = std::string("SDL found no display server (only its ") + driver + " driver)";
        return false;
    }
    sdl.width = width;
    sdl.height = height;
    sdl.options = options;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // Full-screen stays up, and drawn, when another window takes the focus.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // On a high-density screen the renderer draws in the screen's own
    // pixels (SDL_GetRendererOutputSize), so that whole scale factors are
    // whole in them; window sizes stay in the screen's units.
    Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    // The window's size when it is not full-screen: as the last run left
    // it, where that fits; else the picture in its aspect, scaled as asked
    // or as large as fits.
    int scale = window_scale(width, height, options.scale);
    int window_width = 0, window_height = 0;
    window_size_for_scale(width, height, scale, options.aspect, options.integer_scale, &window_width,
                          &window_height);
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    if (options.scale == 0 && options.window_width > 0 && options.window_height > 0 &&
        window_fits(false, 0, 0, options.window_width, options.window_height)) {
        window_width = options.window_width;
        window_height = options.window_height;
    }
    if (options.window_placed && window_fits(true, options.window_x, options.window_y, window_width, window_height)) {
        x = options.window_x;
        y = options.window_y;
    }
    if (options.fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    sdl.window = SDL_CreateWindow(title, x, y, window_width, window_height, flags);
    if (!sdl.window) {
        *error = std::string("SDL: ") + SDL_GetError();
        return false;
    }
    set_window_icon();
    sdl.renderer = SDL_CreateRenderer(sdl.window, -1, SDL_RENDERER_PRESENTVSYNC);
    // OpenGL drawn by the processor costs many times what SDL's own
    // software renderer does for the same copy: it takes its place, unless
    // SDL_RENDER_DRIVER names a renderer.
    if (sdl.renderer && !SDL_GetHint(SDL_HINT_RENDER_DRIVER) && opengl_without_graphics_card(sdl.renderer)) {
        SDL_DestroyRenderer(sdl.renderer);
        // The window's own pixels, not a texture of an OpenGL renderer
        // again behind the software one.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        sdl.renderer = SDL_CreateRenderer(sdl.window, -1, SDL_RENDERER_SOFTWARE);
        if (!sdl.renderer)
            sdl.renderer = SDL_CreateRenderer(sdl.window, -1, SDL_RENDERER_PRESENTVSYNC);
    }
    if (!sdl.renderer)
        sdl.renderer = SDL_CreateRenderer(sdl.window, -1, SDL_RENDERER_SOFTWARE);
    if (!sdl.renderer) {
        *error = std::string("SDL: ") + SDL_GetError();
        return false;
    }
    // Small enough to shrink, with no upper bound: maximise and the window
    // manager's full-screen work. At its smallest (320x200) the key help
    // still fits, in the on-screen display's small font.
    SDL_SetWindowMinimumSize(sdl.window, width / 2 > 320 ? width / 2 : 320, height / 2 > 200 ? height / 2 : 200);
    SDL_RendererInfo info;
    sdl.can_vsync = SDL_GetRendererInfo(sdl.renderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC);
    if (SDL_GetRendererInfo(sdl.renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0)
        sdl.targets_work = false;
    choose_pacing();
    sdl.texture_format = sdl_format(options.format);
    if (!create_texture()) {
        *error = std::string("SDL: ") + SDL_GetError();
        return false;
    }
    int bits = 0;
    Uint32 r = 0, g = 0, b = 0, a = 0;
    if (!SDL_PixelFormatEnumToMasks(sdl.texture_format, &bits, &r, &g, &b, &a))
        return false;
    format->bits = bits;
    format->red_mask = r;
    format->green_mask = g;
    format->blue_mask = b;
    update_cursor();
    warm_up();
    sdl_watch_for_display_loss();
    // SIGINT and SIGTERM end the show as closing the window does, and the
    // program's status says which signal it was.
    stop_signals_catch();
    SDL_RaiseWindow(sdl.window);
    // The window is shown and activated at once.
    SDL_Event activate = {};
    activate.type = SDL_WINDOWEVENT;
    activate.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    activate.window.windowID = SDL_GetWindowID(sdl.window);
    SDL_PushEvent(&activate);
    return true;
}

// Whether the pointer itself moved in this pump: the window appearing,
// moving or changing size under a pointer that stays put sends motion too,
// without moving, or moving by as much as the window did. Where the pointer
// is on the screen, from the window's place and the pointer's in it once
// the pump has taken every event, tells the latter.
bool pointer_moved()
{
    if (!sdl.motion_seen)
        return false;
    int x = 0, y = 0, window_x = 0, window_y = 0;
    SDL_GetMouseState(&x, &y);
    SDL_GetWindowPosition(sdl.window, &window_x, &window_y);
    x += window_x;
    y += window_y;
    bool moved = sdl.motion_moved && (!sdl.pointer_known || x != sdl.pointer_x || y != sdl.pointer_y);
    sdl.motion_seen = false;
    sdl.motion_moved = false;
    sdl.pointer_known = true;
    sdl.pointer_x = x;
    sdl.pointer_y = y;
    if (moved) {
        uint64_t now = wall_clock_ms();
        sdl.cursor_until_ms = now + osd_message_ms;
        apply_cursor(now);
    }
    return moved;
}

// The final timeline_seek of a drag the lost focus ended, once.
bool cut_drag(PlatformEvent* event)
{
    if (!sdl.drag_cut)
        return false;
    sdl.drag_cut = false;
    SDL_CaptureMouse(SDL_FALSE);
    return timeline_pointer_end(&sdl.pointer, event);
}

bool sdl_poll_event(PlatformEvent* event)
{
    if (cut_drag(event))
        return true;
    if (stop_signal_received() != 0 && !sdl.stop_signal_told) {
        sdl.stop_signal_told = true;
        *event = PlatformEvent();
        event->kind = PlatformEventKind::close_request;
        return true;
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        *event = PlatformEvent();
        switch (e.type) {
        case SDL_QUIT:
            event->kind = PlatformEventKind::close_request;
            return true;
        case SDL_KEYDOWN:
            if (sdl_key_event(e.key, event))
                return true;
            break;
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (mouse_event(e, event))
                return true;
            break;
        case SDL_WINDOWEVENT:
            // Whatever happened to the window, an unchanged frame is drawn
            // again at its next flip.
            sdl.window_changed = true;
            // A drag whose release the window will not see ends where it was.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && timeline_pointer_dragging(sdl.pointer))
                sdl.drag_cut = true;
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_RESTORED ||
                e.window.event == SDL_WINDOWEVENT_SHOWN) {
                event->kind = PlatformEventKind::activate;
                return true;
            }
            // Whether the show can be seen: a window or a full-screen one
            // that merely lost the focus still can (on another monitor, under
            // a notification); a minimised or hidden one cannot.
            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN) {
                event->kind = PlatformEventKind::deactivate;
                return true;
            }
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                event->kind = PlatformEventKind::close_request;
                return true;
            }
            if (e.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED)
                choose_pacing();
            if (e.window.event == SDL_WINDOWEVENT_ENTER) {
                event->kind = PlatformEventKind::set_cursor;
                update_cursor();
                return true;
            }
            // A new size (a resize, maximise, or the window manager's own
            // full-screen) is drawn at the next flip or redraw.
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_EXPOSED)
                update_cursor();
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_MOVED)
                note_window_place();
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            sdl.texture_lost = true;
            sdl.window_changed = true;
            break;
        default:
            break;  // other events are swallowed
        }
    }
    // Nothing else waits: a drag's latest position or the mouse's motion.
    *event = PlatformEvent();
    if (pointer_moved()) {
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        timeline_pointer_input(&sdl.pointer, pointer_input(PointerAction::move, x, y), wall_clock_ms(), event);
    }
    return cut_drag(event) || timeline_pointer_pending(&sdl.pointer, event);
}

void sdl_restore()
{
    if (sdl.texture_lost || !sdl.texture) {
        sdl.texture_lost = !create_texture();
    }
}

bool sdl_lock(uint8_t** pixels, int* pitch)
{
    if (!sdl.texture)
        return false;
    void* p = nullptr;
    if (SDL_LockTexture(sdl.texture, nullptr, &p, pitch) != 0)
        return false;
    *pixels = static_cast<uint8_t*>(p);
    return true;
}

void sdl_unlock()
{
    SDL_UnlockTexture(sdl.texture);
}

void sdl_flip()
{
    draw_picture();
}

bool sdl_keeps_frame()
{
    return sdl.renderer && sdl.texture && !sdl.texture_lost;
}

bool sdl_flip_unchanged()
{
    uint64_t now = wall_clock_ms();
    bool osd = osd_visible(now);
    if (!sdl.window_changed && osd == sdl.presented_osd && (!osd || osd_generation(now) == sdl.presented_osd_generation))
        return false;
    draw_picture();
    return true;
}

void sdl_redraw()
{
    if (sdl.renderer && sdl.texture)
        draw_picture();
}

bool sdl_toggle_fullscreen()
{
    if (!sdl.window)
        return false;
    bool to_fullscreen = !is_fullscreen();
    // A full-screen the window manager made is left the way SDL leaves its own.
    if (!to_fullscreen && !sdl_says_fullscreen())
        SDL_SetWindowFullscreen(sdl.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_SetWindowFullscreen(sdl.window, to_fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    sdl.window_changed = true;
    update_cursor();
    return is_fullscreen();
}

// The size question, asked before the window opens: the system's box, in
// a process of its own that is ended when the question closes by itself.
// Escape is no answer: SDL's box gives Escape to a button of its own, so
// "Later" takes it (and a click on it is the same); closing the box's
// window gives no button at all (-1). Either is BoxEnd::closed.
int sdl_ask_yes_no(const char* caption, const char* text, const BoxLimits& limits, BoxEnd* end)
{
    constexpr int later = 1;
    // Nowhere to show it (no X11 or Wayland display named, no driver
    // asked for): not tried, so that the window's own failure is what is
    // said first, without a library's complaint before it.
    if (!SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY") && !SDL_getenv("SDL_VIDEODRIVER")) {
        *end = BoxEnd::not_shown;
        return 0;
    }
    const SDL_MessageBoxButtonData buttons[] = {
        {0, 7, "No"},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 6, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, later, "Later"},
    };
    SDL_MessageBoxData data = {};
    data.flags = SDL_MESSAGEBOX_INFORMATION;
    data.title = caption;
    data.message = text;
    data.numbuttons = 3;
    data.buttons = buttons;
    int answer = 0;
    *end = sdl_box_in_process(data, limits, &answer);
    if (*end != BoxEnd::answered)
        return 0;
    if (answer != 6 && answer != 7) {
        *end = BoxEnd::closed;
        return 0;
    }
    return answer;
}

// --- the message box in the window -------------------------------------------------
// Drawn by the on-screen display over the picture last shown, and waited
// on in this pump: SDL's own box would wait in an event loop of its own
// that neither a signal nor a time limit can end (and a full-screen window
// may hide it).

// When the box came up, on SDL's clock: what was pressed before it is no
// answer (a key of the show's still queued, or held and repeating).
Uint32 box_opened_ticks = 0;

bool box_answer_event(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_KEYDOWN:
        if (e.key.repeat || !SDL_TICKS_PASSED(e.key.timestamp, box_opened_ticks))
            return false;
        return e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER ||
               e.key.keysym.sym == SDLK_SPACE || e.key.keysym.sym == SDLK_ESCAPE;
    case SDL_MOUSEBUTTONDOWN:
        return e.button.windowID == SDL_GetWindowID(sdl.window) &&
               SDL_TICKS_PASSED(e.button.timestamp, box_opened_ticks);
    default:
        return false;
    }
}

// Takes the window's events while the box is up: true once it was
// answered or the window closed. Draws again when the box changed (its
// seconds left) or the window did.
bool look_at_window_box(void*, BoxEnd* end)
{
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (box_answer_event(e)) {
            *end = BoxEnd::answered;
            return true;
        }
        if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) {
            *end = BoxEnd::closed;
            return true;
        }
        if (e.type == SDL_WINDOWEVENT)
            sdl.window_changed = true;
        if (e.type == SDL_RENDER_TARGETS_RESET || e.type == SDL_RENDER_DEVICE_RESET) {
            sdl.texture_lost = true;
            sdl.window_changed = true;
        }
    }
    if (sdl.texture_lost)
        sdl_restore();
    uint64_t now = wall_clock_ms();
    if (sdl.texture && (sdl.window_changed || osd_generation(now) != sdl.presented_osd_generation))
        draw_picture();
    return false;
}

BoxEnd window_message_box(const char* caption, const char* text, const BoxLimits& limits)
{
    osd_show_box(caption, text, box_closes_at_ms(limits, wall_clock_ms()));
    box_opened_ticks = SDL_GetTicks();
    // The pointer is there to click with, full-screen too; a drag on the
    // timeline ends.
    if (timeline_pointer_dragging(sdl.pointer))
        sdl.drag_cut = true;
    SDL_ShowCursor(SDL_ENABLE);
    sdl.cursor_shown = true;
    sdl.window_changed = true;
    BoxEnd end = wait_for_box(limits, look_at_window_box, nullptr);
    osd_hide_box();
    sdl.window_changed = true;
    if (sdl.texture)
        draw_picture();
    return end;
}

// In the show's window, the box drawn over its picture; before it opens,
// the system's box in a process of its own.
BoxEnd sdl_message_box(const char* caption, const char* text, const BoxLimits& limits)
{
    if (sdl.window && sdl.renderer && sdl.texture)
        return window_message_box(caption, text, limits);
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "OK"},
    };
    std::string lines = sdl_box_text(text);
    SDL_MessageBoxData data = {};
    data.flags = SDL_MESSAGEBOX_ERROR;
    data.title = caption;
    data.message = lines.c_str();
    data.numbuttons = 1;
    data.buttons = buttons;
    int button = 0;
    return sdl_box_in_process(data, limits, &button);
}

void sdl_set_fit(PictureAspect aspect, bool integer_scale)
{
    sdl.options.aspect = aspect;
    sdl.options.integer_scale = integer_scale;
    sdl.window_changed = true;
}

void sdl_close()
{
    if (sdl.osd)
        SDL_DestroyTexture(sdl.osd);
    if (sdl.upscaled)
        SDL_DestroyTexture(sdl.upscaled);
    if (sdl.texture)
        SDL_DestroyTexture(sdl.texture);
    if (sdl.renderer)
        SDL_DestroyRenderer(sdl.renderer);
    if (sdl.window)
        SDL_DestroyWindow(sdl.window);
    sdl = SdlDisplay();
    SDL_Quit();
    stop_signals_release();
}

const DisplayBackend sdl_backend = {
    sdl_open,       sdl_poll_event,  sdl_restore, sdl_lock,   sdl_unlock,            sdl_flip,
    sdl_ask_yes_no, sdl_message_box, sdl_close,   sdl_redraw, sdl_toggle_fullscreen, sdl_set_fit,
    nullptr,        sdl_keeps_frame, sdl_flip_unchanged, nullptr,    sdl_window_place,
};

}  // namespace

const DisplayBackend* sdl_display_backend()
{
    return &sdl_backend;
}
