// The program: options, the platform backend, then the show.
#include "show/program.h"

#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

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
#include "platform/output_file.h"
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

// How far a run plays: --seconds from where it starts.
ShowBound show_bound(const ShowSettings& show)
{
    ShowBound bound;
    if (show.seconds_ms == 0)
        return bound;
    uint64_t ms = show.seconds_ms;
    if (show.start.given) {
        ms += show.start.offset_ms;
        if (show.start.scene >= 1)
            bound.from_scene = show.start.scene - 1;
    }
    bound.seconds_ms = ms > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(ms);
    return bound;
}

// One line of the program's on standard error, as every message goes: any
// control byte in it (from an option, a path, the settings file) shown
// escaped.
void print_error(const std::string& text)
{
    report_message(MessageKind::line, text.c_str());
}

// What the show reads, which nothing it writes may replace.
struct ShowInput {
    const char* what;
    std::string path;
};

std::vector<ShowInput> show_inputs()
{
    std::vector<ShowInput> inputs = {{"the show's archive", data_file_path(archive_file_name)},
                                     {"the show's module", data_file_path(module_file_name)}};
    std::string settings = config_file_path();
    if (!settings.empty())
        inputs.push_back({"the settings file", settings});
    return inputs;
}

std::string refusal(const std::string& option, const std::string& path, const ShowInput& input)
{
    return option + " " + path + " names " + input.what + " (" + input.path +
           "): an output never replaces one of the show's inputs";
}

bool starts_ends(const std::string& text, const std::string& start, const std::string& end)
{
    return text.size() >= start.size() + end.size() && text.compare(0, start.size(), start) == 0 &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// An input whose file (its links resolved) lies in `folder` under a name
// `writes` says an output of that folder takes.
const ShowInput* input_in_folder(const std::vector<ShowInput>& inputs, const std::string& folder,
                                 bool (*writes)(const std::string& name), std::string* name)
{
    std::string resolved_folder = resolved_path(folder);
    for (const ShowInput& input : inputs) {
        std::string resolved = resolved_path(input.path);
        size_t slash = resolved.rfind('/');
        if (slash == std::string::npos || resolved.substr(0, slash == 0 ? 1 : slash) != resolved_folder)
            continue;
        *name = resolved.substr(slash + 1);
        if (writes(*name))
            return &input;
    }
    return nullptr;
}

bool capture_folder_name(const std::string& name)
{
    return name == "audio.wav" || starts_ends(name, "frame-", ".png");
}

// Every file the run is to write, checked against the show's inputs (by
// device and inode where both exist, else by resolved path) before
// anything is opened for writing.
bool outputs_spare_inputs(const Options& options, const ShowRecording* recording, std::string* error)
{
    std::vector<ShowInput> inputs = show_inputs();
    struct Output {
        const char* option;
        std::string path;
    };
    std::vector<Output> outputs;
    if (!options.digest.empty())
        outputs.push_back({"--digest", options.digest});
    if (!options.frame_times.empty())
        outputs.push_back({"--frame-times", options.frame_times});
    if (!options.screenshot_dir.empty())
        outputs.push_back({"--screenshot-dir", options.screenshot_dir});
    bool video = recording && !options.capture.empty() && recording->writes_video(options.capture);
    if (!options.capture.empty()) {
        outputs.push_back({"--capture", options.capture});
        if (video)
            outputs.push_back({"--capture", options.capture + ".lock"});
    }
    for (const Output& output : outputs) {
        for (const ShowInput& input : inputs) {
            if (same_file(output.path, input.path)) {
                *error = refusal(output.option, output.path, input);
                return false;
            }
        }
    }
    std::string name;
    if (!options.capture.empty() && !video) {
        if (const ShowInput* input = input_in_folder(inputs, options.capture, capture_folder_name, &name)) {
            *error = refusal("--capture", options.capture, *input) + " (the capture writes " + name + " there)";
            return false;
        }
    }
    if (!options.digest.empty() && options.digest_pngs) {
        std::string base = resolved_path(options.digest);
        for (const ShowInput& input : inputs) {
            if (starts_ends(resolved_path(input.path), base + ".frame-", ".png")) {
                *error = refusal("--digest-png", options.digest + ".frame-*.png", input);
                return false;
            }
        }
    }
    return true;
}

// Options a recording would otherwise ignore.
bool recording_options_fit(const Options& options, const ShowRecording* recording, std::string* error)
{
    if (!recording || options.capture.empty())
        return true;
    bool video = recording->writes_video(options.capture);
    if (options.given.count("--quality") && !video) {
        *error = "--quality sets how a video is encoded; --capture " + options.capture +
                 " writes PNG frames, which it would not change: drop --quality, or name a video (.mp4, .mov, "
                 ".mkv or .webm)";
        return false;
    }
    if (options.capture_width > 0 && !video) {
        *error = "--capture-size sets the size of a video; --capture " + options.capture +
                 " writes PNG frames, which are always the show's own size: drop --capture-size, or name a "
                 "video (.mp4, .mov, .mkv or .webm)";
        return false;
    }
    return true;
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
        print_error(error);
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
        // Said on the picture too: a desktop launch shows no terminal.
        for (const std::string& warning : load_settings(config_file_path())) {
            print_error(warning);
            osd_show_notice("Settings: " + warning);
        }
        apply_settings(stored_settings(), &options);
    }
    if (!check_options(options, &error) || !recording_options_fit(options, recording, &error)) {
        print_error(error);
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
    viewer.muted = stored_settings().muted;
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

    // Nothing is written over what the show reads (before anything is
    // opened for writing).
    if (!outputs_spare_inputs(options, recording, &error)) {
        print_error(error);
        return 2;
    }
    if (!options.frame_times.empty() && !frame_times_start(options.frame_times, &error)) {
        print_error(error);
        return 2;
    }

    const ShowBound bound = show_bound(options.show);
    std::string warning;
    if (options.list_scenes) {
        // The whole show on the virtual clock without presentation; the
        // scene starts are what it prints.
        if (!check_show_data(bound, &error, &warning)) {
            report_fatal_error(error.c_str());
            return 1;
        }
        if (!warning.empty())
            say("%s", warning.c_str());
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
        print_error(error);
        return 2;
    }
    // On screen, a sound server's stream starts while the data is checked,
    // so that it is running when the music starts; it closes whichever way
    // the run ends.
    struct CloseDeviceAtEnd {
        ~CloseDeviceAtEnd() { music_output_close_device(); }
    } close_device_at_end;
    if (on_screen)
        music_output_open_device_early();
    // Everything the show reads, before anything is shown (and before the
    // display is opened, so that a run without a display server that is
    // told to go headless does not meet a damaged file next).
    if (!check_show_data(bound, &error, &warning)) {
        report_fatal_error(error.c_str());
        return 1;
    }
    if (!warning.empty())
        say("%s", warning.c_str());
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
                print_error("--capture " + options.capture +
                            ": this build cannot record the show (the desktop program can)");
                return 2;
            }
            if (recording->set_size)
                recording->set_size(options.capture_width, options.capture_height, options.display.aspect,
                                    options.display.integer_scale);
            if (!recording->start(options.capture, options.fps, options.quality, options.force, &error)) {
                print_error(error);
                return 2;
            }
            recording_started = true;
            // The recording ends where --seconds ends the show.
            set_show_time_limit_listener(recording->set_end_ms);
            // A capture of --start begins with the scene's first frame.
            if (options.show.start.given) {
                recording->begin_at_first_frame();
                set_late_start_listener(recording->begin_no_earlier_than);
                // --seconds long from its first frame, which may come up to a
                // frame after the start the show's limit counts from.
                if (options.show.seconds_ms != 0)
                    recording->set_length_ms(options.show.seconds_ms, set_show_time_limit);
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
            print_error(error);
            if (status == 0)
                status = 1;
        }
    }

    if (!frame_times_finish(&error)) {
        print_error(error);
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
    music_output_close_device();
    // The window's place and size, for the next run.
    WindowPlace place;
    if (platform_display_window_place(&place))
        remember_window(place.x, place.y, place.width, place.height);
    platform_display_close();
    return status;
}
