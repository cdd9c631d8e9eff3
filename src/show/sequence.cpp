/*
 * Plays the show from start to finish and turns its outcome into an exit status. run_show picks
 * the frame size, allocates the palettes, opens the display, starts the music and then hands over
 * to run_scenes, which plays the scenes in a fixed order and gives up at the first one that fails.
 * Every scene start passes through arrive_at, which records the time and ends a fast-forward aimed
 * at that scene. The frames, palettes and stop flag are globals shared with the scenes, so
 * prepare_show_again has to run between two passes.
 */
#include "show/sequence.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/display.h"
#include "core/error_box.h"
#include "core/failure.h"
#include "core/fatal_error.h"
#include "core/present.h"
#include "core/scene_log.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/timer.h"
#include "core/viewer.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/messages.h"
#include "music/music.h"
#include "music/music_output.h"
#include "platform/refresh_pacer.h"
#include "scenes/object_scene.h"
#include "scenes/closing_scroller.h"
#include "scenes/gallery.h"
#include "scenes/glyph_tunnel.h"
#include "scenes/rotating_texture.h"
#include "scenes/title_sequence.h"
#include "scenes/tunnel.h"
#include "scenes/window_scene.h"
#include "show/music_glue.h"

namespace {

constexpr const char* size_question = "640x480 Resolution?\n(Otherwise, 320x200 will be used)";
constexpr const char* size_caption = "Brovanel/Varnook win32 port by Teliv/Skevrin";
constexpr int answer_no = 7;

// A size given in the settings decides without asking: 320 means 320x200, any other nonzero value
// 640x480. With size 0 a headless run takes 640x480 silently, and only a run on screen asks. Just
// an answer of answer_no leads to the small size.
void choose_size(const ShowSettings& settings)
{
    screen_width = 640;
    screen_height = 480;
    int answer = 0;
    if (settings.size != 0)
        answer = settings.size == 320 ? answer_no : 6;
    else if (!settings.headless) {
        answer = platform_ask_yes_no(size_caption, size_question);
        // 0 means no answer was given, so nothing is remembered and the default size stands.
        if (answer == 0)
            say("the size question could not be shown in a message box; "
                "playing at 640x480 (--size 320x200 chooses the other size)");
        else
            remember_size(answer == answer_no ? 320 : 640);  // not asked again
    }
    if (answer == answer_no) {
        screen_width = 320;
        screen_height = 200;
    }
}

// The settings of the pass being played, copied by run_show so that arrive_at and end_fast_forward
// can read them without passing them through each scene.
ShowSettings current_settings;
std::vector<SceneStart> scene_starts;

// The end of a fast-forward: presentation comes back on and, in a window,
// the music and the clock go on in real time from where they are.
void end_fast_forward(const char* scene)
{
    set_fast_forward(false);
    if (!current_settings.headless) {
        music_output_hand_over_to_real();
        clock_hand_over_to_real();
    }
    uint32_t ms = platform_clock_peek();
    viewer_status_clear();
    say("starting at %s, %u.%03u s into the show", scene, ms / 1000, ms % 1000);
    // --seconds counts from here: the scene's start.
    if (current_settings.seconds_ms != 0) {
        // Added in 64 bits so that a long limit is capped at UINT32_MAX instead of wrapping round
        // to an early end. A scene reached at 95000 ms with 10000 ms to play ends at 105000 ms.
        uint64_t end = uint64_t{ms} + current_settings.seconds_ms;
        set_show_time_limit(end > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(end));
    }
}

// Notes when a scene starts, and ends a fast-forward that was aimed at it.
void arrive_at(const char* scene)
{
    scene_starts.push_back({scene, platform_clock_peek()});
    // With fast_forward_all no scene ends the fast-forward; run_show switches it off after the
    // last one.
    if (fast_forward_active() && !current_settings.fast_forward_all && current_settings.start_scene == scene)
        end_fast_forward(scene);
}

// Runs one scene between its two log lines.
template <typename Scene>
bool run_scene(const char* name, Scene scene)
{
    // Forgets an earlier failure, so that a reason run_show reports comes from this scene.
    clear_load_failure();
    arrive_at(name);
    scene_log_start(name);
    bool result = scene();
    if (!result && show_time_limit_reached())
        note_scene_end("time limit");
    scene_log_end(name, result);
    return result;
}

// The switch from the 640x480 frames of the title and gallery to 320x200.
void switch_to_low_resolution()
{
    std::memset(color_table, 0, sizeof color_table);
    std::memset(true_color_frame, 0, static_cast<size_t>(screen_width) * screen_height * 4);
    // The old frame is replaced by one of 64000 bytes, 320 x 200 at one byte a pixel. The row
    // offsets have to change with it: row 199 now starts at 63680.
    std::free(work_frame);
    // Cleared, so that pixels no scene draws start black.
    work_frame = static_cast<uint8_t*>(std::calloc(64000, 1));
    for (int y = 0; y < 200; ++y)
        row_offsets[y] = 320 * y;
}

bool run_scenes()
{
    if (!run_scene("title", run_title_sequence))
        return false;
    if (!run_scene("gallery", run_gallery))
        return false;
    switch_to_low_resolution();
    if (!run_scene("tunnel", run_tunnel))
        return false;
    if (!run_scene("rotating-texture", run_rotating_texture))
        return false;
    if (!run_scene("glyph-tunnel", run_glyph_tunnel))
        return false;
    if (!run_scene("object", [] { return run_object_scene(object_background_asset.name, object_file_asset.name, false); }))
        return false;
    if (!run_scene("window", run_window_scene))
        return false;

    // The closing scene does not go through run_scene: its setup can fail, but once set up it
    // loops until stop_requested and then counts as completed.
    std::memset(color_table, 0, sizeof color_table);
    clear_load_failure();
    arrive_at("closing");
    scene_log_start("closing");
    if (!setup_closing_scroller()) {
        scene_log_end("closing", false);
        return false;
    }
    set_closing_animation_step(advance_closing_animation);
    closing_animation_enabled = 1;
    do {
        step_closing_scroller(work_frame);
        present_frame(work_frame, true_color_frame);
    } while (!stop_requested);
    if (show_time_limit_reached())
        note_scene_end("time limit");
    scene_log_end("closing", true);
    return true;
}

}  // namespace

// The starts of the latest pass, in playing order; the next run_show clears the list.
const std::vector<SceneStart>& show_scene_starts()
{
    return scene_starts;
}

// Call this before a further run_show, which allocates the palettes anew without freeing the old
// ones. The pointers are set to null after freeing, so nothing is left pointing at released
// memory.
void prepare_show_again()
{
    std::free(work_frame);
    work_frame = nullptr;
    std::free(true_color_frame);
    true_color_frame = nullptr;
    std::free(palette_a);
    std::free(palette_b);
    std::free(palette_c);
    palette_a = palette_b = palette_c = nullptr;
    reset_shared_state();
    reset_timer();
    reset_scene_count();
    set_fast_forward(false);
    viewer_start_pass();
}

int32_t build_tables()
{
    palette_a = static_cast<uint8_t*>(std::malloc(768));
    if (!palette_a)
        return 1;
    palette_b = static_cast<uint8_t*>(std::malloc(768));
    if (!palette_b)
        return 1;
    palette_c = static_cast<uint8_t*>(std::malloc(768));
    if (!palette_c)
        return 1;
    return 0;
}

int run_show(const ShowSettings& settings)
{
    current_settings = settings;
    scene_starts.clear();
    reset_scene_count();
    // The goal is the scene's position counted from 1, so "tunnel" gives 3. It stays 0 when
    // start_scene names no scene, as when it is empty and the whole show is fast-forwarded.
    if (settings.fast_forward_all || !settings.start_scene.empty()) {
        int goal = 0;
        for (int i = 0; i < show_scene_count; ++i)
            if (settings.start_scene == show_scene_names[i])
                goal = i + 1;
        set_fast_forward_goal(settings.fast_forward_all ? "the end" : settings.start_scene.c_str(), goal);
        set_fast_forward(true);
    }
    choose_size(settings);
    if (build_tables() == 1) {
        show_error_box(0);
        return 1;
    }
    // With --start the limit is set when the scene starts (end_fast_forward).
    bool starts_later = !settings.fast_forward_all && !settings.start_scene.empty();
    set_show_time_limit(starts_later ? 0 : settings.seconds_ms);
    set_show_time_limit_hook(stop_music_now);
    // A show played again keeps the window it has.
    bool display_ready = platform_display_is_open() && display_width == screen_width &&
                         display_height == screen_height && row_converter != nullptr;
    std::string display_error;
    // A display that does not open ends only a run on screen, with status 2; a headless run
    // carries on.
    if (!display_ready && !open_display(screen_width, screen_height, "Brovanel", &display_error) &&
        !settings.headless) {
        if (!display_error.empty())
            say("%s", display_error.c_str());
        say("cannot open a window (is a display server running?); "
            "try --headless, or --capture FILE.mp4 to record the show");
        return 2;
    }
    if (!settings.headless)
        verbose_log("refresh %d Hz: each flip waits for %s", clock_refresh_rate(),
                    present_pacing_text(present_pacing()));

    clear_load_failure();
    // A failed load is not reported at once: the scenes are skipped, and the common ending below
    // stops the music and reports the reason.
    bool title_loaded = load_title_pictures();
    start_music();
    set_show_length_ms(music_module_length_ms(music_module));

    bool completed = false;
    // The scenes change on the module's cues: without them the first
    // scene would wait for ever, in a window as headless.
    bool without_cues = !music_module_gives_cues(music_module) && settings.seconds_ms == 0;
    if (title_loaded && without_cues) {
        report_fatal_error(settings.headless ? "a headless run without music cues would wait for them forever; "
                                               "give --seconds to run it anyway"
                                             : "the show cannot play without its music: the scenes wait for its "
                                               "cues; give --seconds to play without it");
        stop_music();
        return 1;
    }
    if (title_loaded)
        completed = run_scenes();

    if (music_output_held_back_ns() > 0)
        verbose_log("the audio device fell behind real time by %.3f s in all; the picture waited for it",
                    static_cast<double>(music_output_held_back_ns()) / 1e9);
    stop_music();
    set_fast_forward(false);
    viewer_status_clear();
    // An unfinished show is an error only if no stop was requested; one that was stopped early
    // still returns 0.
    if (!completed && !stop_requested) {
        const char* why = load_failure();
        report_fatal_error(why[0] ? why : "a scene failed to start");
        return 1;
    }
    return 0;
}
