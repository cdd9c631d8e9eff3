#include "show/sequence.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/display.h"
#include "core/error_box.h"
#include "core/failure.h"
#include "core/fatal_error.h"
#include "core/present.h"
#include "core/scene_log.h"
#include "core/state.h"
#include "core/timer.h"
#include "platform/display.h"
#include "render3d/object_scene.h"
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

void choose_size(const ShowSettings& settings)
{
    screen_width = 640;
    screen_height = 480;
    int answer = 0;
    if (settings.size != 0)
        answer = settings.size == 320 ? answer_no : 6;
    else if (!settings.headless) {
        answer = platform_ask_yes_no(size_caption, size_question);
        if (answer == 0)
            std::fprintf(stderr, "brovanel: the size question could not be shown in a message box; "
                                 "playing at 640x480 (--size 320x200 chooses the other size)\n");
    }
    if (answer == answer_no) {
        screen_width = 320;
        screen_height = 200;
    }
}

// Runs one scene between its two log lines.
template <typename Scene>
bool run_scene(const char* name, Scene scene)
{
    clear_load_failure();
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
    if (!run_scene("object", [] { return run_object_scene("Vorn.GIF", "Vorn.Y3D", false); }))
        return false;
    if (!run_scene("window", run_window_scene))
        return false;

    std::memset(color_table, 0, sizeof color_table);
    clear_load_failure();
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
    choose_size(settings);
    if (build_tables() == 1) {
        show_error_box(0);
        return 1;
    }
    set_show_time_limit(settings.seconds_ms);
    if (!open_display(screen_width, screen_height, "Brovanel") && !settings.headless) {
        std::fprintf(stderr,
                     "brovanel: cannot open a window (is a display server running?); "
                     "try --headless, or --capture FILE.mp4 to record the show\n");
        return 2;
    }

    clear_load_failure();
    bool title_loaded = load_title_pictures();
    start_music();

    bool completed = false;
    // The scenes change on the module's cues: without them the first
    // scene would wait for ever, in a window as headless.
    bool without_music = !music_module && settings.seconds_ms == 0;
    if (title_loaded && without_music) {
        report_fatal_error(settings.headless ? "a headless run without music would wait for its cues forever; "
                                               "give --seconds to run it anyway"
                                             : "the show cannot play without its music: the scenes wait for its "
                                               "cues; give --seconds to play without it");
        stop_music();
        return 1;
    }
    if (title_loaded)
        completed = run_scenes();

    stop_music();
    if (!completed && !stop_requested) {
        const char* why = load_failure();
        report_fatal_error(why[0] ? why : "a scene failed to start");
        return 1;
    }
    return 0;
}
