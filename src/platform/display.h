// The display the shell presents to: a window with a streaming texture in a
// window, or a memory back buffer headless. The shell reaches it only
// through these calls, whichever backend was chosen at start-up.
#pragma once

#include <cstdint>
#include <string>

#include "platform/message_box.h"

// The exit status of a run whose display went away under its window (the
// display server ended, or the connection to it broke): that of a run
// that found no display to open a window on.
constexpr int display_lost_status = 2;

// The six pixel formats the row converters cover (--pixel-format).
enum class DisplayPixelFormat { rgb32, rgb32_swapped, rgb24, rgb24_swapped, rgb565, rgb565_swapped };

// Bit count and masks of the back buffer, as the row converter chooser
// wants them.
struct PixelFormatInfo {
    int bits = 0;
    uint32_t red_mask = 0;
    uint32_t green_mask = 0;
    uint32_t blue_mask = 0;
};

// Bit count and masks of one of the six formats.
PixelFormatInfo pixel_format_info(DisplayPixelFormat format);

// How the picture's shape is shown: as the 4:3 screen both frame sizes were
// made for (320x200 rows stretched by 1.2), or with square pixels.
enum class PictureAspect { four_three, square };

struct DisplayOptions {
    bool fullscreen = true;        // desktop full-screen, aspect kept
    int scale = 0;                 // window scale factor; 0 picks one that fits
    // The window's size and place kept from an earlier run, in the screen's
    // units: used (with scale 0) when the window fits the screen there.
    int window_width = 0;          // 0: none kept
    int window_height = 0;
    bool window_placed = false;    // false: centred
    int window_x = 0;
    int window_y = 0;
    DisplayPixelFormat format = DisplayPixelFormat::rgb32;
    PictureAspect aspect = PictureAspect::four_three;
    bool integer_scale = false;    // whole scale factors only
};

// What the pump reports, in the terms of the window procedure, and the
// pointer over the timeline of the on-screen display (osd.h):
// - pointer_moved: the mouse moved over the window (at most one a pump,
//   however far it went). The viewer shows the timeline.
// - timeline_seek: a press of the left button on the timeline's bar, the
//   drag that follows it and its release, as the show time under the
//   pointer (seek_ms). The press reports at once; while the button is held,
//   at most one a pump, the latest position, held to the bar's ends
//   however far the pointer goes; the release one more, with seek_final.
//   A press anywhere else reports nothing. The backend hit-tests against
//   the timeline it draws, so nothing above it deals with pixels.
enum class PlatformEventKind {
    activate,
    deactivate,
    key_down,
    close_request,
    set_cursor,
    pointer_moved,
    timeline_seek,
};
// Key codes of key_down events: the virtual-key numbers of the original's
// window messages, whatever the backend's own codes are. The keypad's
// keys give the codes of the keys they stand for (Home for its 7 without
// Num Lock, the period for its decimal point with it).
constexpr int key_return = 0x0D;
constexpr int key_pause = 0x13;
constexpr int key_escape = 0x1B;
constexpr int key_space = 0x20;
constexpr int key_page_up = 0x21;
constexpr int key_page_down = 0x22;
constexpr int key_end = 0x23;
constexpr int key_home = 0x24;
constexpr int key_left = 0x25;
constexpr int key_up = 0x26;
constexpr int key_right = 0x27;
constexpr int key_down = 0x28;
constexpr int key_print = 0x2C;
constexpr int key_a = 0x41;
constexpr int key_h = 0x48;
constexpr int key_i = 0x49;
constexpr int key_m = 0x4D;
constexpr int key_p = 0x50;
constexpr int key_keypad_add = 0x6B;
constexpr int key_keypad_subtract = 0x6D;
constexpr int key_f1 = 0x70;
constexpr int key_f11 = 0x7A;
constexpr int key_f12 = 0x7B;
constexpr int key_plus = 0xBB;    // the main row's =/+ key
constexpr int key_comma = 0xBC;   // the ,/< key
constexpr int key_minus = 0xBD;   // the main row's -/_ key
constexpr int key_period = 0xBE;  // the ./> key
constexpr int key_other = 0x100;  // any key without a code here
struct PlatformEvent {
    PlatformEventKind kind = PlatformEventKind::set_cursor;
    int key = 0;         // key_down: one of the key codes above
    bool alt = false;    // key_down: an Alt key was held
    bool shift = false;  // key_down: a Shift key was held
    bool ctrl = false;   // key_down: a Ctrl key was held
    uint32_t seek_ms = 0;     // timeline_seek: the show time under the pointer
    bool seek_final = false;  // timeline_seek: the button was released (the drag's last)
};

// What the viewer's status line says, for a display that shows it itself
// (a browser's page has no terminal).
struct ViewerState {
    bool paused = false;
    int volume = 100;        // percent
    bool muted = false;
    const char* scene = "";  // the scene playing; "" between scenes
    uint32_t landings = 0;   // the viewer's seeks that have landed so far in this run
};

struct WindowPlace {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct DisplayBackend {
    // Opens the display of width x height with the given title; fills the
    // back buffer's pixel format. False when no display could be opened,
    // with the reason in `error` (one line).
    bool (*open)(int width, int height, const char* title, const DisplayOptions& options,
                 PixelFormatInfo* format, std::string* error);
    // Takes the next pending event; false when there is none.
    bool (*poll_event)(PlatformEvent* event);
    // Brings back a back buffer that was lost.
    void (*restore)();
    // Locks the back buffer for writing: its first byte and its pitch.
    bool (*lock)(uint8_t** pixels, int* pitch);
    void (*unlock)();
    // Shows the back buffer, waiting for the next refresh.
    void (*flip)();
    // Yes/No question: 6 for Yes, 7 for No, 0 when it was not answered,
    // with how it ended in *end (BoxEnd::closed: its window was closed or
    // it was dismissed with Escape); it closes by itself at the limits
    // (message_box.h).
    int (*ask_yes_no)(const char* caption, const char* text, const BoxLimits& limits, BoxEnd* end);
    // A message box with an OK button, closing by itself at the limits;
    // how it ended.
    BoxEnd (*message_box)(const char* caption, const char* text, const BoxLimits& limits);
    // Releases everything (end of a run).
    void (*close)();
    // Shows the back buffer as last flipped again, without waiting for a
    // refresh (a paused show keeps its window drawn).
    void (*redraw)();
    // Switches between full-screen and the window; true when now full-screen.
    bool (*toggle_fullscreen)();
    // Places the picture anew in this aspect and scaling (none: not offered).
    void (*set_fit)(PictureAspect aspect, bool integer_scale);
    // Optional, for a display that shows the viewer's feedback itself (a
    // page has no status line): the viewer's state whenever it changes.
    void (*show_viewer_state)(const ViewerState& state) = nullptr;
    // Optional, for a display that can show its last frame again without
    // being handed it: true while its back buffer still holds the frame
    // last flipped (false once it was lost).
    bool (*keeps_frame)() = nullptr;
    // Optional, with keeps_frame: the flip of a frame equal to the one last
    // flipped. Draws again only when something around the frame changed
    // since the last present (the window's size, an expose, the on-screen
    // display); true when it presented or waited as a present does, false
    // when it returned at once.
    bool (*flip_unchanged)() = nullptr;
    // Optional: shows the back buffer now, without waiting for a refresh or
    // moving the show's time (a seek that lands between two flips shows the
    // frame on screen at its target, which was presented at `shown_samples`
    // of show time, before now). Without it, redraw does.
    void (*show_now)(uint64_t shown_samples) = nullptr;
    // Optional: the window's place and size, in the screen's units, as last
    // seen while it was a window (neither full-screen, maximised nor
    // minimised); false when it never was one.
    bool (*window_place)(WindowPlace* place) = nullptr;
};

// Called once at start-up by main; the headless backend is the default.
void platform_use_display_backend(const DisplayBackend* backend);
const DisplayBackend* headless_display_backend();

bool platform_display_open(int width, int height, const char* title, const DisplayOptions& options,
                           PixelFormatInfo* format, std::string* error);
bool platform_display_is_open();
bool platform_poll_event(PlatformEvent* event);
void platform_display_restore();
bool platform_display_lock(uint8_t** pixels, int* pitch);
void platform_display_unlock();
// In a window, whether the frame about to be drawn is to be shown: false
// for a frame whose refresh has passed, which is then left out as if it had
// been flipped (refresh_pacer.h). Always true headless.
bool platform_display_frame_due();
void platform_display_flip();
// In real time, the flip of a frame equal to the one last flipped: paced as
// a flip, with nothing converted and, unless something around the frame
// changed, nothing drawn. False (nothing done) when the display cannot show
// its last frame again: the frame is then locked, converted and flipped.
bool platform_display_flip_unchanged();
// The backend's question and message box (see DisplayBackend).
int platform_ask_yes_no(const char* caption, const char* text, const BoxLimits& limits, BoxEnd* end);
BoxEnd platform_message_box(const char* caption, const char* text, const BoxLimits& limits);
void platform_display_close();
// The window's last place and size while it was a window (DisplayBackend's
// window_place); false when there is none to keep.
bool platform_display_window_place(WindowPlace* place);
void platform_display_redraw();
// Shows the back buffer at once: no refresh is waited for and the show's
// time does not move (backend's show_now, or redraw). It holds the frame
// presented at `shown_samples` of show time.
void platform_display_show_now(uint64_t shown_samples);
bool platform_display_toggle_fullscreen();
// The viewer's A and I keys: the picture's aspect and whole-factor scaling
// from the next redraw on; false when the backend cannot change them.
bool platform_display_set_fit(PictureAspect aspect, bool integer_scale);
// The viewer's state, for a display that shows it (nothing otherwise).
void platform_display_show_viewer_state(const ViewerState& state);
// False when nothing will ever read what is drawn into the back buffer (a
// plain headless run): presentation may then leave the buffer as it is.
// Locking, flipping and the clock go on exactly as before.
bool platform_display_frame_seen();
// Whether the display hands on what its frames were made of (headless, to
// its recorder): only then is platform_display_describe_back_buffer worth
// its copy of the indices.
bool platform_display_takes_sources();
// What the back buffer, as just converted, was made of (indexed_source.h);
// none when it is not an indexed picture. A lock forgets it. The source is
// read during the flip that follows, not after.
struct IndexedFrameSource;
void platform_display_describe_back_buffer(const IndexedFrameSource* source);
