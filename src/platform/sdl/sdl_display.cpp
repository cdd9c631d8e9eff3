// The display in an SDL2 window: a renderer and a streaming texture in one
// of the six back-buffer formats, scaled to the window with its aspect kept
// and nearest-neighbour sampling. The present waits for the monitor's blank
// where that suits the show's refresh (see refresh_pacer.h).
#include <SDL.h>

#include <cstdio>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/refresh_pacer.h"
#include "platform/sdl/sdl_backend.h"

namespace {

struct SdlDisplay {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    Uint32 texture_format = 0;
    int width = 0;
    int height = 0;
    bool texture_lost = false;
    bool video_started = false;
    bool can_vsync = false;  // the renderer's present can wait for the blank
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

// Whether the show can be seen: a window that merely lost the focus still
// can; a minimised or hidden one, or a full-screen one without the focus,
// cannot.
bool fullscreen_now()
{
    return (SDL_GetWindowFlags(sdl.window) & SDL_WINDOW_FULLSCREEN) != 0;
}

int window_scale(int width, int height, int asked)
{
    if (asked > 0)
        return asked;
    SDL_Rect usable;
    int scale = 1;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        while (scale < 8 && width * (scale + 1) <= usable.w && height * (scale + 1) <= usable.h)
            ++scale;
    }
    return scale;
}

bool sdl_open(int width, int height, const char* title, const DisplayOptions& options, PixelFormatInfo* format)
{
    if (!sdl.video_started) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            std::fprintf(stderr, "brovanel: SDL: %s\n", SDL_GetError());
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
        std::fprintf(stderr, "brovanel: SDL found no display server (only its %s driver)\n", driver);
        return false;
    }
    sdl.width = width;
    sdl.height = height;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    Uint32 flags = SDL_WINDOW_SHOWN;
    int window_width = width, window_height = height;
    if (options.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    } else {
        int scale = window_scale(width, height, options.scale);
        window_width *= scale;
        window_height *= scale;
    }
    sdl.window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, window_width,
                                  window_height, flags);
    if (!sdl.window) {
        std::fprintf(stderr, "brovanel: SDL: %s\n", SDL_GetError());
        return false;
    }
    sdl.renderer = SDL_CreateRenderer(sdl.window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!sdl.renderer)
        sdl.renderer = SDL_CreateRenderer(sdl.window, -1, SDL_RENDERER_SOFTWARE);
    if (!sdl.renderer) {
        std::fprintf(stderr, "brovanel: SDL: %s\n", SDL_GetError());
        return false;
    }
    SDL_RendererInfo info;
    sdl.can_vsync = SDL_GetRendererInfo(sdl.renderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC);
    choose_pacing();
    // Letterboxed to the picture's aspect, whole pixels where they fit.
    SDL_RenderSetLogicalSize(sdl.renderer, width, height);
    sdl.texture_format = sdl_format(options.format);
    if (!create_texture()) {
        std::fprintf(stderr, "brovanel: SDL: %s\n", SDL_GetError());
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
    SDL_ShowCursor(SDL_DISABLE);
    SDL_RaiseWindow(sdl.window);
    // The window is shown and activated at once.
    SDL_Event activate = {};
    activate.type = SDL_WINDOWEVENT;
    activate.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    activate.window.windowID = SDL_GetWindowID(sdl.window);
    SDL_PushEvent(&activate);
    return true;
}

bool sdl_poll_event(PlatformEvent* event)
{
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            event->kind = PlatformEventKind::close_request;
            return true;
        case SDL_KEYDOWN:
            event->kind = PlatformEventKind::key_down;
            event->key = e.key.keysym.sym == SDLK_ESCAPE ? key_escape : 0x100;
            return true;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_RESTORED ||
                e.window.event == SDL_WINDOWEVENT_SHOWN) {
                event->kind = PlatformEventKind::activate;
                return true;
            }
            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN ||
                (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && fullscreen_now())) {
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
                SDL_ShowCursor(SDL_DISABLE);
                return true;
            }
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            sdl.texture_lost = true;
            break;
        default:
            break;  // other events are swallowed
        }
    }
    return false;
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
    SDL_SetRenderDrawColor(sdl.renderer, 0, 0, 0, 255);
    SDL_RenderClear(sdl.renderer);
    SDL_RenderCopy(sdl.renderer, sdl.texture, nullptr, nullptr);
    SDL_RenderPresent(sdl.renderer);
}

int sdl_ask_yes_no(const char* caption, const char* text)
{
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 7, "No"},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 6, "Yes"},
    };
    SDL_MessageBoxData data = {};
    data.flags = SDL_MESSAGEBOX_INFORMATION;
    data.title = caption;
    data.message = text;
    data.numbuttons = 2;
    data.buttons = buttons;
    int answer = 0;
    if (SDL_ShowMessageBox(&data, &answer) != 0)
        return 0;
    return answer;
}

bool sdl_message_box(const char* caption, const char* text)
{
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, sdl.window) == 0;
}

void sdl_close()
{
    if (sdl.texture)
        SDL_DestroyTexture(sdl.texture);
    if (sdl.renderer)
        SDL_DestroyRenderer(sdl.renderer);
    if (sdl.window)
        SDL_DestroyWindow(sdl.window);
    sdl = SdlDisplay();
    SDL_Quit();
}

const DisplayBackend sdl_backend = {
    sdl_open, sdl_poll_event, sdl_restore, sdl_lock, sdl_unlock,
    sdl_flip, sdl_ask_yes_no, sdl_message_box, sdl_close,
};

}  // namespace

const DisplayBackend* sdl_display_backend()
{
    return &sdl_backend;
}
