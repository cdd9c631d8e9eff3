#include "core/viewer.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/display.h"
#include "core/format_text.h"
#include "core/scene_log.h"
#include "core/seek_control.h"
#include "core/settings.h"
#include "core/state.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/messages.h"
#include "music/music_output.h"
#include "platform/osd.h"
#include "platform/refresh_pacer.h"
#include "platform/screenshot_file.h"
#include "platform/terminal.h"

namespace {

struct Viewer {
    ViewerSettings settings;
    bool paused = false;
    bool quit = false;
    int volume = 100;
    bool muted = false;
    bool fast_forward = false;
    std::string fast_forward_goal;
    int fast_forward_goal_number = 0;
    uint64_t progress_last_ms = 0;
    // A seek's progress comes up only once it has taken this long.
    uint64_t fast_forward_since_ms = 0;
    uint64_t progress_delay_ms = 0;
    // A seek's span of show time (samples), for its bar; to 0: by scenes.
    uint64_t span_from = 0;
    uint64_t span_to = 0;
    bool help = false;  // the key help is up (and the show paused for it)
    // The frame being presented, and a copy of the one on screen.
    const uint8_t* presented = nullptr;
    const uint32_t* presented_colors = nullptr;  // none: color_table as it is when shown
    int presented_width = 0;
    int presented_height = 0;
    std::vector<uint8_t> shown;
    uint32_t shown_colors[256] = {};
    int shown_width = 0;
    int shown_height = 0;
    // Status line.
    uint32_t show_length_ms = 0;
    bool status_drawn = false;
    uint64_t status_last_ms = 0;
    uint64_t frames_since_status = 0;
    double frames_per_second = 0;
    // Frames left out because the machine fell behind.
    uint64_t frames_not_shown = 0;
    bool said_cannot_keep_up = false;
    // The state last handed to a display that shows it itself.
    bool state_shown = false;
    ViewerState shown_state;
    std::string shown_scene;
    // The viewer's seeks that have landed, and whether one was asked for
    // since the last landing (a late start's landing is not the viewer's).
    uint32_t landings = 0;
    bool seek_asked = false;
    // The on-screen message about frames not shown counts from here.
    uint64_t not_shown_message_base = 0;
    // Frames left out in the last second of show time, for the message.
    uint32_t not_shown_window_ms = 0;
    uint64_t not_shown_in_window = 0;
};

Viewer viewer;
void (*frame_shown_listener)() = nullptr;
void (*timeline_source)(OsdTimeline* timeline) = nullptr;

constexpr const char* paused_message = "Paused";
// Both the end of the message and the mark by which viewer_frame_not_shown recognises its own
// message on screen, so the two uses have to share this text.
constexpr const char* not_shown_message = " not shown: the machine fell behind";
// Frames left out within a second of show time before the message says so.
constexpr uint64_t not_shown_message_frames = 6;
constexpr const char* help_title = "Keys  (the show is paused)";

void apply_volume()
{
    // Muting only sends 0 to the output; viewer.volume keeps its value, so unmuting brings the old
    // level back.
    music_output_set_volume(viewer.muted ? 0 : viewer.volume);
}

void show_volume()
{
    if (viewer.muted)
        osd_show_message("Muted", 0);
    else
        osd_show_message("Volume " + std::to_string(viewer.volume) + "%", viewer.volume);
}

void change_volume(int step)
{
    int volume = viewer.volume + step;
    viewer.volume = volume > 100 ? 100 : volume < 0 ? 0 : volume;
    // Turning it up is heard at once; turning it down leaves a mute as it is.
    bool was_muted = viewer.muted;
    if (step > 0)
        viewer.muted = false;
    apply_volume();
    show_volume();
    remember_volume(viewer.volume);
    if (was_muted != viewer.muted)
        remember_muted(viewer.muted);
}

void hide_help()
{
    viewer.help = false;
    osd_hide_help();
}

// The timeline over the picture: up for a while, or while paused.
void show_timeline()
{
    if (!timeline_source)
        return;
    OsdTimeline timeline;
    timeline_source(&timeline);
    timeline.now_ms = static_cast<uint32_t>(frame_on_screen_samples() / 48);
    timeline.pinned = viewer.paused;
    osd_show_timeline(timeline);
}

void seek(SeekKind kind, int64_t ms = 0, int count = 0)
{
    SeekRequest request;
    request.kind = kind;
    request.ms = ms;
    request.count = count;
    request_seek(request);
    viewer.seek_asked = true;
    show_timeline();
}

// Paused or playing, and the corner's word that says so for as long as
// the pause lasts.
void set_paused(bool paused)
{
    viewer.paused = paused;
    if (paused)
        osd_show_badge(paused_message);
    else
        osd_hide_badge();
}

void toggle_pause()
{
    set_paused(!viewer.paused);
    if (!viewer.paused)
        hide_help();
    show_timeline();
}

// The frame steps pause the show first.
void step_frame(SeekKind kind)
{
    if (!viewer.paused)
        toggle_pause();
    seek(kind);
}

// The key help pauses the show while it is up; hiding it plays on.
void toggle_help()
{
    if (viewer.help) {
        hide_help();
        set_paused(false);
        return;
    }
    viewer.help = true;
    set_paused(true);
    osd_show_help(&viewer_keys_overlay_help(), help_title);
}

void toggle_fullscreen()
{
    // The platform returns the mode it ended up in, and that result, not an assumed flip, is what
    // gets stored and remembered.
    bool fullscreen = platform_display_toggle_fullscreen();
    DisplayOptions options = current_display_options();
    options.fullscreen = fullscreen;
    set_display_options(options);
    remember_fullscreen(fullscreen);
}

void toggle_aspect()
{
    DisplayOptions options = current_display_options();
    bool square = options.aspect == PictureAspect::four_three;
    options.aspect = square ? PictureAspect::square : PictureAspect::four_three;
    set_display_options(options);
    // When the platform does not take the fit, there is no message or redraw and the choice is not
    // remembered.
    if (!platform_display_set_fit(options.aspect, options.integer_scale))
        return;
    osd_show_message(square ? "Aspect: square pixels" : "Aspect: 4:3");
    // Redrawn at once, since no new frame may come for a while, for instance during a pause.
    platform_display_redraw();
    remember_aspect(options.aspect);
}

void toggle_integer_scale()
{
    DisplayOptions options = current_display_options();
    options.integer_scale = !options.integer_scale;
    set_display_options(options);
    if (!platform_display_set_fit(options.aspect, options.integer_scale))
        return;
    osd_show_message(options.integer_scale ? "Whole scale factors only" : "Scaled to fill");
    platform_display_redraw();
    remember_integer_scale(options.integer_scale);
}

// The name of a file, without its folder.
std::string base_name(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void screenshot()
{
    std::string path, error;
    viewer_status_clear();
    if (viewer_take_screenshot(&path, &error)) {
        std::printf("brovanel: screenshot %s\n", printable_text(path.c_str()).c_str());
        osd_show_message("Screenshot " + base_name(path));
    } else {
        say("screenshot: %s", error.c_str());
        osd_show_message("No screenshot: " + error);
    }
    std::fflush(stdout);
    viewer_status_update(true);
}

bool status_wanted()
{
    // Fast-forwarding has its own setting, so one of the two lines can be on while the other is
    // off.
    bool wanted = viewer.fast_forward ? viewer.settings.progress_line : viewer.settings.status_line;
    return wanted && stderr_is_terminal();
}

// Hands the viewer's state to a display that shows it itself, when it
// has changed since it was last handed over.
void show_state_if_changed()
{
    ViewerState state;
    state.paused = viewer.paused;
    state.volume = viewer.volume;
    state.muted = viewer.muted;
    state.scene = current_scene_name();
    state.landings = viewer.landings;
    if (viewer.state_shown && state.paused == viewer.shown_state.paused && state.volume == viewer.shown_state.volume &&
        state.muted == viewer.shown_state.muted && viewer.shown_scene == state.scene &&
        state.landings == viewer.shown_state.landings)
        return;
    viewer.state_shown = true;
    viewer.shown_state = state;
    viewer.shown_scene = state.scene;
    platform_display_show_viewer_state(state);
}

void format_time(char* text, size_t size, uint32_t ms)
{
    // Minutes, seconds and tenths, cut off and not rounded: 83456 ms gives 1:23.4. Minutes run on
    // past 59, as there is no hours field.
    std::snprintf(text, size, "%u:%02u.%u", ms / 60000, ms / 1000 % 60, ms / 100 % 10);
}

}  // namespace

void set_viewer_settings(const ViewerSettings& settings)
{
    viewer.settings = settings;
    viewer.volume = settings.volume < 0 ? 0 : settings.volume > 100 ? 100 : settings.volume;
    viewer.muted = settings.muted;
    apply_volume();
}

void viewer_act(ViewerAction action)
{
    switch (action) {
    case ViewerAction::none: break;
    case ViewerAction::quit:
        viewer.quit = true;
        stop_requested = 1;
        break;
    case ViewerAction::toggle_fullscreen: toggle_fullscreen(); break;
    case ViewerAction::pause: toggle_pause(); break;
    case ViewerAction::screenshot: screenshot(); break;
    case ViewerAction::volume_up: change_volume(viewer_volume_step); break;
    case ViewerAction::volume_down: change_volume(-viewer_volume_step); break;
    case ViewerAction::mute:
        viewer.muted = !viewer.muted;
        apply_volume();
        show_volume();
        remember_muted(viewer.muted);
        break;
    case ViewerAction::help: toggle_help(); break;
    case ViewerAction::toggle_aspect: toggle_aspect(); break;
    case ViewerAction::toggle_integer_scale: toggle_integer_scale(); break;
    case ViewerAction::seek_back: seek(SeekKind::by_time, -viewer_seek_short_ms); break;
    case ViewerAction::seek_forward: seek(SeekKind::by_time, viewer_seek_short_ms); break;
    case ViewerAction::seek_back_long: seek(SeekKind::by_time, -viewer_seek_long_ms); break;
    case ViewerAction::seek_forward_long: seek(SeekKind::by_time, viewer_seek_long_ms); break;
    case ViewerAction::scene_previous: seek(SeekKind::by_scenes, 0, -1); break;
    case ViewerAction::scene_next: seek(SeekKind::by_scenes, 0, 1); break;
    case ViewerAction::seek_start: seek(SeekKind::to_time, 0); break;
    case ViewerAction::frame_forward: step_frame(SeekKind::frame_forward); break;
    case ViewerAction::frame_back: step_frame(SeekKind::frame_back); break;
    }
    if (action != ViewerAction::none)
        viewer_status_update(true);
}

bool viewer_paused()
{
    return viewer.paused;
}

void viewer_hold_while_paused()
{
    if (!viewer.paused)
        return;
    clock_pause();
    music_output_set_paused(true);
    viewer_status_update(true);
    bool virtual_time = clock_is_virtual();
    while (viewer.paused && !stop_requested) {
        // One event at a time, each followed by a redraw, so that a resize
        // or a full-screen switch is drawn at once.
        PlatformEvent event;
        bool got = platform_poll_event(&event);
        if (got)
            window_procedure(event);
        platform_display_redraw();
        if (!got) {
            if (virtual_time)
                break;  // nobody left to resume a headless show
            wall_clock_sleep(10);
        }
        viewer_status_update(false);
    }
    // A seek asked for while paused: the pause goes on where it lands.
    if (seek_requested())
        return;
    set_paused(false);
    hide_help();
    music_output_set_paused(false);
    clock_resume();
    viewer_status_update(true);
}

void viewer_note_frame(const uint8_t* frame, int width, int height, const uint32_t* colors)
{
    viewer.presented = frame;
    viewer.presented_width = width;
    viewer.presented_height = height;
    viewer.presented_colors = colors;
}

void viewer_pointer_moved()
{
    show_timeline();
}

void viewer_seek_landed()
{
    if (viewer.seek_asked) {
        viewer.seek_asked = false;
        ++viewer.landings;
        show_state_if_changed();
    }
    if (osd_timeline_shown(wall_clock_ms()))
        show_timeline();
}

void viewer_timeline_seek(uint32_t ms)
{
    seek(SeekKind::to_time, ms);
}

void set_timeline_source(void (*source)(OsdTimeline* timeline))
{
    timeline_source = source;
}

const uint8_t* viewer_noted_frame(int* width, int* height, const uint32_t** colors)
{
    *width = viewer.presented_width;
    *height = viewer.presented_height;
    *colors = viewer.presented_colors;
    return viewer.presented;
}

void viewer_frame_shown()
{
    ++viewer.frames_since_status;
    osd_set_timeline_time(static_cast<uint32_t>(frame_on_screen_samples() / 48));
    // Kept for F12; a headless run that only plays shows nothing to shoot.
    if (viewer.presented && platform_display_frame_seen()) {
        size_t size = static_cast<size_t>(viewer.presented_width) * viewer.presented_height;
        viewer.shown.assign(viewer.presented, viewer.presented + size);
        std::memcpy(viewer.shown_colors, viewer.presented_colors ? viewer.presented_colors : color_table,
                    sizeof viewer.shown_colors);
        viewer.shown_width = viewer.presented_width;
        viewer.shown_height = viewer.presented_height;
    }
    viewer_status_update(false);
    if (frame_shown_listener)
        frame_shown_listener();
}

void viewer_frame_not_shown()
{
    ++viewer.frames_not_shown;
    uint32_t now = platform_clock_peek();
    if (viewer.not_shown_in_window == 0 || now - viewer.not_shown_window_ms >= 1000) {
        viewer.not_shown_window_ms = now;
        viewer.not_shown_in_window = 0;
    }
    ++viewer.not_shown_in_window;
    // On screen once the picture visibly stood (a few frames within a
    // second; one or two while a scene loads go unsaid), counted from the
    // first of them; a message the viewer asked for stays first.
    std::string up = osd_message();
    bool counting = up.find(not_shown_message) != std::string::npos;
    if ((up.empty() && viewer.not_shown_in_window >= not_shown_message_frames) || counting) {
        if (!counting)
            viewer.not_shown_message_base = viewer.frames_not_shown - viewer.not_shown_in_window;
        uint64_t count = viewer.frames_not_shown - viewer.not_shown_message_base;
        osd_show_message(counted(count, "frame", "frames") + not_shown_message);
    }
    // Catching up after a stall is normal; a show that keeps falling behind
    // although it shows nothing is made too slowly for this machine.
    uint64_t period = 1000000000ull / static_cast<uint64_t>(clock_refresh_rate());
    uint64_t work = recent_frame_work_ns();
    if (!viewer.said_cannot_keep_up && clock_lag_ns() > cannot_keep_up_lag_ns && work > period) {
        viewer.said_cannot_keep_up = true;
        verbose_log("this machine cannot make the frames of %s in time: %.1f ms a frame at %d Hz, "
                    "the picture is %.1f s behind its music",
                    current_scene_name(), static_cast<double>(work) / 1e6, clock_refresh_rate(),
                    static_cast<double>(clock_lag_ns()) / 1e9);
    }
    viewer_status_update(false);
}

uint64_t viewer_frames_not_shown()
{
    return viewer.frames_not_shown;
}

void set_frame_shown_listener(void (*listener)())
{
    frame_shown_listener = listener;
}

bool viewer_take_screenshot(std::string* path, std::string* error)
{
    // Checked before *error is left to the file writer, so a failure here always comes with its
    // reason.
    if (viewer.shown.empty()) {
        *error = "no frame has been shown yet";
        return false;
    }
    std::vector<uint8_t> rgb(viewer.shown.size() * 3);
    for (size_t i = 0; i < viewer.shown.size(); ++i) {
        // The colour table's 0x00RRGGBB, byte by byte, as the display shows it.
        uint32_t c = viewer.shown_colors[viewer.shown[i]];
        // Red, green, blue: the table value 0x00FF8040 becomes the bytes 255, 128, 64.
        rgb[3 * i] = static_cast<uint8_t>(c >> 16);
        rgb[3 * i + 1] = static_cast<uint8_t>(c >> 8);
        rgb[3 * i + 2] = static_cast<uint8_t>(c);
    }
    return write_screenshot_png(viewer.settings.screenshot_folder, rgb.data(), viewer.shown_width,
                                viewer.shown_height, path, error);
}

int viewer_volume()
{
    return viewer.volume;
}

bool viewer_muted()
{
    return viewer.muted;
}

bool viewer_quit_requested()
{
    return viewer.quit;
}

void set_fast_forward(bool on)
{
    viewer.fast_forward = on;
    viewer.progress_last_ms = 0;
    viewer.fast_forward_since_ms = wall_clock_ms();
    if (!on) {
        osd_hide_progress();
        viewer.progress_delay_ms = 0;
        viewer.span_from = viewer.span_to = 0;
    }
}

void set_fast_forward_for_seek(uint64_t from_samples, uint64_t to_samples)
{
    viewer.progress_delay_ms = seek_progress_delay_ms;
    viewer.span_from = from_samples;
    viewer.span_to = to_samples;
}

bool fast_forward_active()
{
    return viewer.fast_forward;
}

void set_fast_forward_goal(const char* scene, int number)
{
    // A null scene is stored as an empty name, since a std::string must not be assigned a null
    // pointer.
    viewer.fast_forward_goal = scene ? scene : "";
    viewer.fast_forward_goal_number = number;
}

void fast_forward_progress_text(std::string* title, int* permille, std::string* detail)
{
    // The scenes before the goal, each a step of the bar: the show cannot
    // know how long a scene lasts before it has played it.
    int goal = viewer.fast_forward_goal_number;
    int at = current_scene_number();
    int before = goal > 1 ? goal - 1 : 0;
    int passed = at > 0 ? at - 1 : 0;
    *permille = before > 0 ? (passed > before ? 1000 : passed * 1000 / before) : 0;
    if (viewer.span_to > viewer.span_from) {
        uint64_t now = platform_clock_peek() * uint64_t{48};
        uint64_t done = now > viewer.span_from ? now - viewer.span_from : 0;
        uint64_t span = viewer.span_to - viewer.span_from;
        *permille = done >= span ? 1000 : static_cast<int>(done * 1000 / span);
    }
    *title = (viewer.progress_delay_ms ? "Seeking to " : "Fast-forwarding to ") + viewer.fast_forward_goal;
    char now[32], text[160];
    format_time(now, sizeof now, platform_clock_peek());
    const char* scene = current_scene_name();
    if (at > 0 && before > 0)
        std::snprintf(text, sizeof text, "%s (%d of %d)  %s", scene, at, before, now);
    else
        std::snprintf(text, sizeof text, "%s", now);
    *detail = text;
}

void viewer_fast_forward_progress()
{
    if (!viewer.settings.window)
        return;
    uint64_t now = wall_clock_ms();
    if (now - viewer.fast_forward_since_ms < viewer.progress_delay_ms)
        return;
    if (viewer.progress_last_ms != 0 && now - viewer.progress_last_ms < 100)
        return;
    viewer.progress_last_ms = now;
    std::string title, detail;
    int permille = 0;
    fast_forward_progress_text(&title, &permille, &detail);
    osd_show_progress(title, permille, detail);
    platform_display_redraw();
}

void set_show_length_ms(uint32_t ms)
{
    viewer.show_length_ms = ms;
}

std::string viewer_status_text()
{
    char now[32], total[32], text[256];
    format_time(now, sizeof now, platform_clock_peek());
    if (viewer.fast_forward) {
        std::snprintf(text, sizeof text, "brovanel: fast-forwarding to %s: %s of show",
                      viewer.fast_forward_goal.c_str(), now);
        return text;
    }
    const char* scene = current_scene_name();
    if (viewer.show_length_ms > 0)
        format_time(total, sizeof total, viewer.show_length_ms);
    else
        std::snprintf(total, sizeof total, "?");
    char not_shown[48] = "";
    if (viewer.frames_not_shown > 0)
        std::snprintf(not_shown, sizeof not_shown, "  %s not shown",
                      counted(viewer.frames_not_shown, "frame", "frames").c_str());
    std::snprintf(text, sizeof text, "brovanel: %d/8 %s  %s / %s  %.1f fps%s  volume %d%%%s%s",
                  current_scene_number(), scene[0] ? scene : "-", now, total, viewer.frames_per_second,
                  not_shown, viewer.volume, viewer.muted ? "  muted" : "", viewer.paused ? "  paused" : "");
    return text;
}

void viewer_status_update(bool force)
{
    // Comes before the time limit and the terminal check, so a display that shows the state itself
    // gets changes at once, even with the status line off.
    show_state_if_changed();
    uint64_t now = wall_clock_ms();
    uint64_t elapsed = now - viewer.status_last_ms;
    if (!force && elapsed < 250)
        return;
    // A forced update inside the 250 ms leaves the count and start time alone, so the rate is
    // measured over at least 250 ms: 15 frames in 250 ms give 60.0.
    if (elapsed >= 250 || viewer.status_last_ms == 0) {
        if (viewer.status_last_ms != 0 && elapsed > 0)
            viewer.frames_per_second = viewer.frames_since_status * 1000.0 / static_cast<double>(elapsed);
        viewer.frames_since_status = 0;
        viewer.status_last_ms = now;
    }
    if (!status_wanted())
        return;
    std::string line = "\r";
    line += viewer_status_text();
    // Erases to the end of the line, or the tail of a longer earlier text would remain.
    line += "\033[K";
    report_message(MessageKind::status, line.c_str());
    viewer.status_drawn = true;
}

void viewer_status_clear()
{
    // Without this check the control sequence would also go out when no line was ever drawn, for
    // instance with standard error sent to a file.
    if (!viewer.status_drawn)
        return;
    report_message(MessageKind::status, "\r\033[K");
    viewer.status_drawn = false;
}

void viewer_start_pass()
{
    viewer.frames_not_shown = 0;
    // Must go back to 0 together with the count: a base above it would make the unsigned
    // difference in viewer_frame_not_shown wrap to a huge number.
    viewer.not_shown_message_base = 0;
    viewer.not_shown_window_ms = 0;
    viewer.not_shown_in_window = 0;
    viewer.said_cannot_keep_up = false;
    viewer.frames_since_status = 0;
    viewer.frames_per_second = 0;
}

void reset_viewer_state()
{
    // Has to come before the assignment, which forgets that a line is still on the terminal.
    viewer_status_clear();
    viewer = Viewer();
    // The output keeps its own level, so it is set to match the default volume of a new Viewer.
    music_output_set_volume(100);
    reset_osd();
}
