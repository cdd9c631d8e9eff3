// The program: options, the platform backend, then the show.
#include "show/program.h"

#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <string>

#include "core/data_folder.h"
#include "core/display.h"
#include "core/fatal_error.h"
#include "core/frame_digest.h"
#include "core/frame_times.h"
#include "core/state.h"
#include "core/timer.h"
#include "core/scene_log.h"
#include "core/settings.h"
#include "core/viewer.h"
#include "music/music_output.h"
#include "platform/clock.h"
#include "platform/config_file.h"
#include "platform/display.h"
#include "platform/headless_display.h"
#include "platform/messages.h"
#include "platform/osd.h"
#include "platform/stop_signals.h"
#include "show/checkpoint_helper.h"
#include "show/data_check.h"
#include "show/options.h"
#include "show/sequence.h"

namespace {

// A run on screen: the window's backends, and the clock it starts on
// (--start runs the scenes before its own on the virtual clock and then
// hands over to real time).
void choose_window_backends(const Options& options, void (*use_window_backends)())
{
    if (!options.show.start.given)
        clock_use_real(options.refresh);
    else
        clock_use_virtual(options.refresh);
    use_window_backends();
    // From here a fatal error is also shown in a message box.
    set_fatal_error_box(true);
}

}  // namespace

int run_program(int argc, char** argv, const ProgramParts& parts)
{
    // The copy of the program that makes checkpoints ahead of a show.
    if (is_checkpoint_helper_run(argc, argv))
        return run_checkpoint_helper(argc, argv);
    // What the show says while it plays goes to stderr (on the page the
    // runtime hands stderr to the browser's console).
    set_message_sink(print_message);
    const ShowRecording* recording = parts.recording;
    Options options;
    std::string error;
    if (!parse_command_line(argc, argv, &options, &error)) {
        std::fprintf(stderr, "brovanel: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(usage_text().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("brovanel %s\n", BROVANEL_VERSION);
        return 0;
    }
    // A run on screen keeps its settings; the command line comes first.
    bool on_screen = !options.show.headless && !options.list_scenes;
    // On screen the viewer can move through the show: it keeps checkpoints.
    options.show.record_checkpoints = on_screen;
    if (on_screen && !options.no_config) {
        for (const std::string& warning : load_settings(config_file_path()))
            std::fprintf(stderr, "brovanel: %s\n", warning.c_str());
        apply_settings(stored_settings(), &options);
    }
    if (!check_options(options, &error)) {
        std::fprintf(stderr, "brovanel: %s\n", error.c_str());
        return 2;
    }
    set_scene_log_enabled(options.verbose);
    set_display_options(options.display);
    osd_set_enabled(options.osd);
    ViewerSettings viewer;
    viewer.screenshot_folder = options.screenshot_dir;
    viewer.status_line = !options.quiet && !options.show.headless;
    viewer.progress_line = !options.quiet;
    viewer.window = on_screen;
    viewer.volume = stored_settings().volume;
    set_viewer_settings(viewer);

    // Headless, the show's time is virtual from the start, so that every line
    // of the log (the data folder and its check included) is the same on
    // every run.
    // On screen the show's time starts here too, with the window's
    // backends chosen, so that the log's first line is on the same clock as
    // the rest.
    if (options.show.headless)
        clock_use_virtual(options.refresh);
    else if (!options.list_scenes)
        choose_window_backends(options, parts.use_window_backends);
    choose_data_folder(options.data_folder);
    if (searched_data_folders().empty())
        verbose_log("data folder %s (--data)", data_folder().c_str());
    else
        verbose_log("data folder %s (searched %s)", data_folder().c_str(), searched_data_folders_text().c_str());

    if (!options.frame_times.empty() && !frame_times_start(options.frame_times, &error)) {
        std::fprintf(stderr, "brovanel: %s\n", error.c_str());
        return 2;
    }

    if (options.list_scenes) {
        // The whole show on the virtual clock without presentation; the
        // scene starts are what it prints.
        if (!check_show_data(options.show.seconds_ms == 0, &error)) {
            report_fatal_error(error.c_str());
            return 1;
        }
        clock_use_virtual(options.refresh);
        ShowSettings quick = options.show;
        quick.headless = true;
        quick.fast_forward_all = true;
        quick.start = StartPoint{};
        int status = run_show(quick);
        platform_display_close();
        if (status != 0)
            return status;
        std::printf("  #  scene              starts at\n");
        int number = 0;
        for (const SceneStart& start : show_scene_starts())
            std::printf("%3d  %-18s %4u:%02u.%03u\n", ++number, start.scene.c_str(), start.ms / 60000,
                        start.ms / 1000 % 60, start.ms % 1000);
        return 0;
    }
    // A digest file that cannot be written is found out before the data is
    // checked (the rest of its lines go there as the show plays).
    if (!options.digest.empty() && !frame_digest_start(options.digest, &error)) {
        std::fprintf(stderr, "brovanel: %s\n", error.c_str());
        return 2;
    }
    // Everything the show reads, before anything is shown (and before the
    // display is opened, so that a run without a display server that is
    // told to go headless does not meet a damaged file next).
    if (!check_show_data(options.show.seconds_ms == 0, &error)) {
        report_fatal_error(error.c_str());
        return 1;
    }
    verbose_log("data checked: the archive and the %zu entries the show reads%s", show_assets().size(),
                options.show.seconds_ms == 0 ? ", and the module" : "");

    bool recording_started = false;
    if (options.show.headless) {
        // Without a capture or a digest nothing looks at the frames: leave
        // true_color_frame and the back buffer unfilled. Anything new that
        // reads the shown frames must count here as a viewer.
        headless_skip_unseen_frames(options.capture.empty() && options.digest.empty());
        // Nor does anything listen: the song renders only to keep time.
        music_output_set_unheard(options.capture.empty() && options.digest.empty());
        if (!options.capture.empty()) {
            if (!recording) {
                std::fprintf(stderr, "brovanel: --capture %s: this build cannot record the show (the desktop "
                             "program can)\n", options.capture.c_str());
                return 2;
            }
            if (!recording->start(options.capture, options.fps, options.quality, &error)) {
                std::fprintf(stderr, "brovanel: %s\n", error.c_str());
                return 2;
            }
            recording_started = true;
            // The recording ends where --seconds ends the show.
            set_show_time_limit_listener(recording->set_end_ms);
            // A capture of --start begins with the scene's first frame.
            if (options.show.start.given) {
                recording->begin_at_first_frame();
                set_late_start_listener(recording->begin_no_earlier_than);
            }
        }
        if (options.digest_pngs)
            frame_digest_write_pngs(options.digest_png_first, options.digest_png_last);
    }

    int status = run_show(options.show);
    while (options.loop && status == 0 && !viewer_quit_requested()) {
        // Again from the start, in the size already chosen.
        options.show.size = screen_width;
        options.show.start = StartPoint{};
        prepare_show_again();
        clock_use_real(options.refresh);
        status = run_show(options.show);
    }

    if (frame_digest_active()) {
        ShowDigest digest;
        if (frame_digest_finish(&digest, &error)) {
            std::printf("brovanel: show digest %016" PRIx64 " (%" PRIu64 " frames, %dx%d), audio digest %016" PRIx64
                        " (%" PRIu64 " sample frames)\n",
                        digest.show, digest.frames, digest.width, digest.height, digest.audio, digest.audio_frames);
        } else {
            std::fprintf(stderr, "brovanel: %s\n", error.c_str());
            if (status == 0)
                status = 1;
        }
    }

    if (!frame_times_finish(&error)) {
        std::fprintf(stderr, "brovanel: %s\n", error.c_str());
        if (status == 0)
            status = 1;
    }
    if (recording_started) {
        if (!recording->finish(&error) && status == 0)
            status = 1;
        // Ended by Ctrl+C or SIGTERM: the capture is finished, the status
        // says why it ended (128 + the signal, as a shell would).
        if (status == 0 && recording->stop_signal() != 0)
            status = 128 + recording->stop_signal();
    }
    // A window ended by SIGINT or SIGTERM likewise (a failure before it
    // keeps its own status).
    if (status == 0 && !recording_started && stop_signal_received() != 0) {
        say("the show was ended by %s", stop_signal_received() == SIGINT ? "SIGINT" : "SIGTERM");
        status = 128 + stop_signal_received();
    }
    platform_display_close();
    return status;
}
