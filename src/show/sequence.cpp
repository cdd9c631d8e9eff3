#include "show/sequence.h"

#include <atomic>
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
#include "platform/message_box.h"
#include "platform/messages.h"
#include "platform/stop_signals.h"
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
#include "core/checkpoint.h"
#include "core/cue_wait.h"
#include "core/seek_control.h"
#include "music/cue_check.h"
#include "platform/virtual_clock.h"
#include "scenes/closing_scroller.h"
#include "show/checkpoint_helper.h"
#include "show/checkpoint_store.h"
#include "show/music_glue.h"
#include "show/scene_table.h"

namespace {

constexpr const char* size_question = "640x480 Resolution?\n(Otherwise, 320x200 will be used)";
constexpr const char* size_caption = "Brovanel/Varnook win32 port by Teliv/Skevrin";
constexpr int answer_no = 7;

// The size question could not be shown (said after the window opened).
bool question_not_shown = false;

// Answers the size question, or asks it (before any window). Unanswered
// within the bound, or dismissed, it plays at 640x480 without keeping that; ended by
// SIGINT or SIGTERM it ends the run: 128 + the signal, as a shell would
// give, for run_show to return. 0 otherwise.
int choose_size(const ShowSettings& settings)
{
    screen_width = 640;
    screen_height = 480;
    int answer = 0;
    question_not_shown = false;
    if (settings.size != 0)
        answer = settings.size == 320 ? answer_no : 6;
    else if (!settings.headless) {
        BoxLimits limits;
        limits.unanswered_ms = box_unanswered_ms();
        BoxEnd end = BoxEnd::answered;
        answer = platform_ask_yes_no(size_caption, size_question, limits, &end);
        if (end == BoxEnd::stop_signal) {
            say("the size question was closed by a signal: %s", box_end_text(end, limits).c_str());
            return 128 + stop_signal_received();
        }
        if (end == BoxEnd::unanswered)
            say("the size question closed by itself (%s); playing at 640x480 "
                "(--size 320x200 chooses the other size)", box_end_text(end, limits).c_str());
        else if (end == BoxEnd::closed)
            verbose_log("the size question was dismissed (Escape, Later or its window closed): playing at "
                        "640x480 this time; it is asked again next time");
        else if (answer == 0)
            question_not_shown = true;  // said once the window is open: without one, that is the news
        else
            remember_size(answer == answer_no ? 320 : 640);  // not asked again
    }
    if (answer == answer_no) {
        screen_width = 320;
        screen_height = 200;
    }
    return 0;
}

ShowSettings current_settings;
std::vector<SceneStart> scene_starts;
// When each scene first started in this run, in samples (0: not yet);
// a helper making checkpoints ahead tells them too, from its own thread.
std::atomic<uint64_t> scene_start_samples[show_scene_count];
void (*checkpoint_sink)(const Checkpoint& checkpoint) = nullptr;
void (*scene_start_sink)(int scene, uint64_t samples) = nullptr;
// The scenes this run has started (the starts above may come from a helper).
bool scene_started[show_scene_count] = {};
// The checkpoint a seek resumes from, kept until the scene has applied it.
Checkpoint resume_point;
// The show's time of its last frame, once a run got there (0: not yet).
std::atomic<uint64_t> end_samples{0};
// When the seek being carried out was taken (monotonic ns; 0: none), and
// whether the landing of a late start (timed from the run's start) is
// behind.
uint64_t seek_started_ns = 0;
bool late_start_shown = true;
// What the guard of a headless run says when a scene's wait has outlasted
// the song: the scene, its cue, and since when.
std::string cue_wait_message;
// A wait this much longer than the song is over: within one pass of a
// looping song every cue it has comes again, and a scene looks at the
// value again within a fade's time.
constexpr uint32_t cue_wait_margin_ms = 5000;
// Set while the first fast-forward of the run (--start) has not landed.
bool starting_late = false;
void (*late_start_listener)(uint64_t samples) = nullptr;

// The pump found the running scene waiting longer than the song lasts.
void cue_wait_outlasted_song()
{
    uint32_t since = scene_wait_since_ms();
    uint32_t waited = platform_clock_peek() - since;
    uint32_t song = music_module_length_ms(music_module);
    uint8_t after = scene_wait_after();
    char text[512];
    std::snprintf(text, sizeof text,
                  "%s has waited %u.%u s for cue %u (since %s in the show, %s), longer than the song lasts "
                  "(%u.%u s): the module gives no cue %u that it can see, so the headless run ends here "
                  "(--seconds S bounds a run)",
                  cue_scene_phrase(current_scene_name()), waited / 1000, waited / 100 % 10, scene_wait_cue(),
                  song_time_text(uint64_t{since} * 48).c_str(),
                  after != 0 ? ("after its cue " + std::to_string(after)).c_str() : "from its start", song / 1000,
                  song / 100 % 10, scene_wait_cue());
    cue_wait_message = text;
    stop_music_now();
}

// Checkpoints as the show plays: at each scene's first pass, then every
// interval (the store decides), in scenes that have a state to keep.
void take_checkpoint_if_due()
{
    int scene = running_scene();
    if (scene < 0 || !show_scenes[scene].state || stop_requested)
        return;
    // A late start makes its way there with the show's first checkpoint
    // alone when a helper makes the rest.
    if (starting_late && checkpoint_count() > 0 && checkpoint_helper_sending())
        return;
    uint64_t now = virtual_clock_samples();
    if (!checkpoint_due(scene, now))
        return;
    Checkpoint checkpoint;
    capture_checkpoint(&checkpoint);
    if (checkpoint_sink)
        checkpoint_sink(checkpoint);
    keep_checkpoint(std::move(checkpoint));
}

// The first frame of a seek's landing is on screen: how long it took.
void landed_frame_shown()
{
    if (seek_started_ns == 0)
        return;
    uint32_t ms = static_cast<uint32_t>(frame_on_screen_samples() / 48);
    verbose_log("%s: at %u:%02u.%03u in %s, on screen %.1f ms after it was asked for",
                late_start_shown ? "seek" : "start", ms / 60000, ms / 1000 % 60, ms % 1000, current_scene_name(),
                static_cast<double>(monotonic_clock_ns() - seek_started_ns) / 1e6);
    seek_started_ns = 0;
    late_start_shown = true;
}

// The time limit of --seconds counts from where a late start lands.
void start_time_limit_at(uint32_t ms)
{
    if (current_settings.seconds_ms == 0)
        return;
    uint64_t end = uint64_t{ms} + current_settings.seconds_ms;
    set_show_time_limit(end > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(end));
}

// A fast-forward has reached its target: presentation comes back on and,
// in a window, the music and the clock go on in real time from where they
// are.
void land()
{
    set_scene_log_quiet(false);
    music_output_land();
    if (!current_settings.headless) {
        music_output_set_unheard(false);
        music_output_hand_over_to_real();
        clock_hand_over_to_real();
    }
    uint32_t ms = platform_clock_peek();
    viewer_status_clear();
    viewer_seek_landed();
    if (!starting_late)
        return;
    starting_late = false;
    if (current_settings.record_checkpoints) {
        keep_presented_frames(true);
        music_output_prepare_seeking();
    }
    const LandingTarget& asked = landing_target();
    if (late_start_listener)
        late_start_listener(asked.kind == LandingTarget::at_time ? asked.samples : 0);
    const char* scene = current_scene_name();
    say("starting at %s, %u.%03u s into the show", scene, ms / 1000, ms % 1000);
    // --seconds counts from the start asked for: a scene's start, or a time.
    const LandingTarget& target = landing_target();
    if (target.kind == LandingTarget::scene_start && target.scene >= 0 &&
        scene_start_samples[target.scene] != 0)
        start_time_limit_at(static_cast<uint32_t>(scene_start_samples[target.scene] / 48));
    else if (target.kind == LandingTarget::at_time)
        start_time_limit_at(static_cast<uint32_t>(target.samples / 48));
    else
        start_time_limit_at(ms);
}

// Notes when a scene starts; a landing some time after that scene's start
// becomes a landing at that time.
void arrive_at(int scene)
{
    uint64_t now = virtual_clock_samples();
    if (!scene_started[scene]) {
        scene_started[scene] = true;
        scene_start_samples[scene] = now;
        scene_starts.push_back({show_scene_names[scene], platform_clock_peek()});
        if (scene_start_sink)
            scene_start_sink(scene, now);
    }
    LandingTarget target = landing_target();
    if (target.kind == LandingTarget::scene_start && target.scene == scene && target.after_samples > 0) {
        target.kind = LandingTarget::at_time;
        target.samples = now + target.after_samples;
        target.after_samples = 0;
        set_landing_target(target);
    }
}

// Runs one scene between its two log lines (a scene resumed by a seek has
// no start line: it is already running).
bool run_scene(int index)
{
    const ShowScene& scene = show_scenes[index];
    clear_load_failure();
    bool resuming = resume_armed();
    clear_scene_wait();
    set_running_scene(index, scene.state);
    if (!resuming) {
        arrive_at(index);
        scene_log_start(scene.name);
    }
    bool result = scene.run();
    if (seek_requested() || resume_failed())
        return false;
    if (index == show_scene_count - 1 && result && closing_text_passed())
        end_samples = presented_frame_shown_samples();
    // The closing scene ends at the limit as well as when its text has passed.
    if ((!result || index == show_scene_count - 1) && show_time_limit_reached())
        note_scene_end("time limit");
    scene_log_end(scene.name, result);
    return result;
}

bool run_scenes_from(int first)
{
    for (int i = first; i < show_scene_count; ++i) {
        if (!run_scene(i))
            return false;
    }
    return true;
}

// The show's time in samples for a request's time in ms.
uint64_t samples_of_ms(int64_t ms)
{
    return ms <= 0 ? 0 : static_cast<uint64_t>(ms) * 48;
}

// Where a request lands.
LandingTarget resolve(const SeekRequest& request)
{
    LandingTarget target;
    uint64_t on_screen = frame_on_screen_samples();
    int scene = running_scene() < 0 ? 0 : running_scene();
    switch (request.kind) {
    case SeekKind::to_time:
        target.kind = LandingTarget::at_time;
        target.samples = samples_of_ms(request.ms);
        break;
    case SeekKind::by_time: {
        // From the frame on screen to the sample: its time is seldom a
        // whole ms.
        int64_t samples = static_cast<int64_t>(on_screen) + request.ms * 48;
        target.kind = LandingTarget::at_time;
        target.samples = samples < 0 ? 0 : static_cast<uint64_t>(samples);
        break;
    }
    case SeekKind::frame_back:
        target.kind = LandingTarget::at_time;
        target.samples = on_screen > 0 ? on_screen - 1 : 0;
        break;
    case SeekKind::frame_forward:
        target.kind = LandingTarget::after_time;
        target.samples = on_screen;
        break;
    case SeekKind::by_scenes: {
        int goal = scene + request.count;
        // Back from well into a scene goes to its own start first.
        constexpr uint64_t own_start_samples = 2 * 48000;
        if (request.count < 0 && scene_start_samples[scene] != 0 &&
            on_screen >= scene_start_samples[scene] + own_start_samples)
            goal = scene + request.count + 1;
        if (goal >= show_scene_count) {
            // No scene after the last: the show stays where it is.
            target.kind = LandingTarget::at_time;
            target.samples = on_screen;
            break;
        }
        target.kind = LandingTarget::scene_start;
        target.scene = goal < 0 ? 0 : goal;
        break;
    }
    }
    // Past the end of a show whose end is known: its last frame.
    if (end_samples != 0 && target.kind == LandingTarget::at_time && target.samples > end_samples)
        target.samples = end_samples;
    return target;
}

// A show time as the progress names it: 2:57.0.
std::string time_text(uint64_t samples)
{
    uint64_t ms = samples / 48;
    char text[32];
    std::snprintf(text, sizeof text, "%u:%02u.%u", static_cast<unsigned>(ms / 60000),
                  static_cast<unsigned>(ms / 1000 % 60), static_cast<unsigned>(ms / 100 % 10));
    return text;
}

// A seek waits for the helper when the nearest checkpoint is this far from
// its target, for this long at most.
constexpr uint64_t helper_wait_gap_samples = 5 * 48000;
constexpr uint64_t helper_wait_ms = 3000;

// Sets the show up to carry out a seek: the checkpoint to go back to, and
// the fast-forward from there to the target. Returns the scene to run from,
// or -1 when there is nothing to go back to.
int prepare_seek(const SeekRequest& request)
{
    LandingTarget target = resolve(request);
    auto find = [&] {
        return target.kind == LandingTarget::scene_start ? find_checkpoint_before_scene(target.scene, &resume_point)
                                                         : find_checkpoint_at_or_before(target.samples, &resume_point);
    };
    bool found = find();
    // A helper on its way past the target sends a checkpoint near it soon
    // (it plays the show in about a second): that is quicker than playing
    // the way from far back.
    uint64_t want = target.kind == LandingTarget::scene_start ? scene_start_samples[target.scene].load() : target.samples;
    uint64_t waited_ms = 0;
    while (checkpoint_helper_sending() && checkpoint_helper_reached() < want &&
           (!found || resume_point.samples + helper_wait_gap_samples < want) && waited_ms < helper_wait_ms) {
        real_time_sleep_ns(10000000);
        waited_ms += 10;
        found = find();
    }
    if (!found) {
        // Before the first checkpoint: the earliest one is the nearest.
        if (!find_checkpoint_at_or_before(UINT64_MAX, &resume_point))
            return -1;
        Checkpoint earliest;
        find_checkpoint_before_scene(0, &earliest);
        if (!earliest.state.empty())
            resume_point = std::move(earliest);
    }
    arm_resume(&resume_point);
    set_landing_target(target);
    seek_started_ns = seek_requested_at_ns();
    set_scene_log_quiet(true);
    keep_presented_frames(true);
    std::string goal = target.kind == LandingTarget::scene_start ? show_scene_names[target.scene]
                                                                  : time_text(target.samples);
    set_fast_forward_goal(goal.c_str(), target.kind == LandingTarget::scene_start ? target.scene + 1 : 0);
    set_fast_forward(true);
    uint64_t to = target.kind == LandingTarget::scene_start ? scene_start_samples[target.scene].load() : target.samples;
    set_fast_forward_for_seek(resume_point.samples, to);
    return resume_point.scene;
}

// Plays the scenes from the first, and again from a checkpoint after each
// seek, until the show ends.
bool play_scenes()
{
    int first = 0;
    for (;;) {
        bool completed = run_scenes_from(first);
        SeekRequest request;
        bool seeking = take_seek_request(&request);
        if (resume_failed()) {
            // A checkpoint that does not fit this run: the show cannot go on
            // from it (it names a bug, not something the viewer did).
            clear_resume_failed();
            report_fatal_error("a seek could not restore the show's state");
            return false;
        }
        if (!seeking || viewer_quit_requested())
            return completed || viewer_quit_requested();
        first = prepare_seek(request);
        if (first < 0)
            return completed;
        stop_requested = 0;
    }
}

// The scenes whose starts are known so far, and the show's length: the
// music's, or the end of the show once it was reached.
void fill_timeline(OsdTimeline* timeline)
{
    for (int i = 0; i < show_scene_count; ++i) {
        if (scene_start_samples[i] != 0 || i == 0)
            timeline->marks.push_back({show_scene_names[i], static_cast<uint32_t>(scene_start_samples[i] / 48)});
    }
    timeline->length_ms = end_samples != 0 ? static_cast<uint32_t>(end_samples / 48)
                                                : music_module_length_ms(music_module);
}

// The landing of a run that starts late (--start).
LandingTarget start_landing(const ShowSettings& settings)
{
    LandingTarget target;
    if (settings.fast_forward_all || !settings.start.given)
        return target;
    uint64_t offset = uint64_t{settings.start.offset_ms} * 48;
    if (settings.start.scene >= 1 && settings.start.scene <= show_scene_count) {
        target.kind = LandingTarget::scene_start;
        target.scene = settings.start.scene - 1;
        target.after_samples = offset;
    } else {
        target.kind = LandingTarget::at_time;
        target.samples = offset;
    }
    return target;
}

// What the progress of a late start names.
std::string start_goal_text(const ShowSettings& settings)
{
    if (settings.fast_forward_all)
        return "the end";
    return start_point_text(settings.start);
}

}  // namespace

void set_checkpoint_sink(void (*sink)(const Checkpoint& checkpoint))
{
    checkpoint_sink = sink;
}

void set_scene_start_sink(void (*sink)(int scene, uint64_t samples))
{
    scene_start_sink = sink;
}

void note_scene_start(int scene, uint64_t samples)
{
    if (scene >= 0 && scene < show_scene_count)
        scene_start_samples[scene] = samples;
}

void note_show_end(uint64_t samples)
{
    end_samples = samples;
}

uint64_t show_end_samples()
{
    return end_samples;
}

void set_late_start_listener(void (*listener)(uint64_t samples))
{
    late_start_listener = listener;
}

// The starts of the latest pass, in playing order; the next run_show clears the list.
const std::vector<SceneStart>& show_scene_starts()
{
    return scene_starts;
}

void prepare_show_again()
{
    std::free(work_frame);
    work_frame = nullptr;
    work_frame_bytes = 0;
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
    set_landing_target(LandingTarget());
    arm_resume(nullptr);
    set_running_scene(-1, nullptr);
    clear_checkpoints();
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
    for (int i = 0; i < show_scene_count; ++i) {
        scene_start_samples[i] = 0;
        scene_started[i] = false;
    }
    end_samples = 0;
    reset_scene_count();
    clear_checkpoints();
    set_landing_listener(land);
    set_landed_frame_listener(landed_frame_shown);
    set_timeline_source(fill_timeline);
    set_running_scene(-1, nullptr);
    starting_late = false;
    if (settings.fast_forward_all || settings.start.given) {
        LandingTarget target = start_landing(settings);
        set_landing_target(target);
        set_fast_forward_goal(start_goal_text(settings).c_str(),
                              target.kind == LandingTarget::scene_start ? target.scene + 1 : 0);
        set_fast_forward(true);
        starting_late = !settings.fast_forward_all;
        if (starting_late) {
            seek_started_ns = monotonic_clock_ns();
            late_start_shown = false;
        }
    }
    // Nothing of an earlier run is on screen for this one.
    keep_presented_frames(false);
    set_pass_point_listener(settings.record_checkpoints ? take_checkpoint_if_due : nullptr);
    if (int status = choose_size(settings))
        return status;
    if (build_tables() == 1) {
        show_error_box(0);
        return 1;
    }
    // With --start the limit is set where the fast-forward lands.
    set_show_time_limit(starting_late ? 0 : settings.seconds_ms);
    set_show_time_limit_hook(stop_music_now);
    // A show played again keeps the window it has.
    bool display_ready = platform_display_is_open() && display_width == screen_width &&
                         display_height == screen_height && row_converter != nullptr;
    std::string display_error;
    if (!display_ready && !open_display(screen_width, screen_height, "Brovanel", &display_error) &&
        !settings.headless) {
        if (!display_error.empty())
            say("%s", display_error.c_str());
        say("cannot open a window (is a display server running?); "
            "try --headless, or --capture FILE.mp4 to record the show");
        return 2;
    }
    if (question_not_shown)
        say("the size question could not be shown in a message box; "
            "playing at 640x480 (--size 320x200 chooses the other size)");
    if (!settings.headless)
        verbose_log("refresh %d Hz: each flip waits for %s", clock_refresh_rate(),
                    present_pacing_text(present_pacing()));

    clear_load_failure();
    bool title_loaded = load_title_pictures();
    // On screen, the song of a late start's fast-forward is nobody's to
    // hear: it renders silently (its cues are the same) until it lands.
    if (starting_late && !settings.headless)
        music_output_set_unheard(true);
    start_music();
    // The copy making checkpoints ahead starts with the show (a late start
    // then leaves the checkpoints on its way to it; where there is no helper
    // it keeps them itself); the song's timeline waits for a late start to
    // land.
    if (current_settings.record_checkpoints && !current_settings.headless)
        start_checkpoint_helper();
    keep_presented_frames(settings.record_checkpoints && !(starting_late && checkpoint_helper_sending()));
    if (!starting_late && current_settings.record_checkpoints)
        music_output_prepare_seeking();
    set_show_length_ms(music_module_length_ms(music_module));
    // Headless, nobody can end a scene that waits for ever: the guard does,
    // once it has waited longer than the song lasts.
    uint32_t song_ms = music_module_length_ms(music_module);
    cue_wait_message.clear();
    set_cue_wait_limit(settings.headless && settings.seconds_ms == 0 && song_ms > 0 ? song_ms + cue_wait_margin_ms
                                                                                     : 0,
                       cue_wait_outlasted_song);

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
        completed = play_scenes();

    if (music_output_held_back_ns() > 0)
        verbose_log("the audio device fell behind real time by %.3f s in all; the picture waited for it",
                    static_cast<double>(music_output_held_back_ns()) / 1e9);
    if (current_settings.record_checkpoints)
        verbose_log("checkpoints: %zu kept, %.1f MB", checkpoint_count(),
                    static_cast<double>(checkpoint_bytes()) / (1 << 20));
    stop_checkpoint_helper();
    stop_music();
    music_output_end_seeking();
    set_fast_forward(false);
    set_pass_point_listener(nullptr);
    set_running_scene(-1, nullptr);
    viewer_status_clear();
    bool outlasted = cue_wait_limit_reached();
    set_cue_wait_limit(0, nullptr);
    if (outlasted) {
        report_fatal_error(cue_wait_message.c_str());
        return 1;
    }
    if (!completed && !stop_requested) {
        const char* why = load_failure();
        report_fatal_error(why[0] ? why : "a scene failed to start");
        return 1;
    }
    return 0;
}
