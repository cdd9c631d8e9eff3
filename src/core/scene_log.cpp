/*
 * Keeps the name and number of the scene that runs and, when logging is on, writes what became of
 * it. scene_log_start takes a copy of the refresh counters; scene_log_end subtracts it from the
 * counters of that moment, so each scene is charged with its own frames. In between a scene may
 * leave its reason in end_note. Lines for the log go through log_line, which puts the show time in
 * front, and the name and number also travel in checkpoints.
 */
#include "core/scene_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/failure.h"
#include "core/state.h"
#include "core/timer.h"
#include "core/viewer.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/refresh_pacer.h"
#include "platform/state_stream.h"
#include "core/format_text.h"

namespace {
bool log_enabled = false;
bool log_quiet = false;
char end_note[256];
RefreshCounts counts_at_start;
char scene_name[64] = "-";
int scene_number = 0;

void log_line(const char* text)
{
    uint32_t ms = platform_clock_peek();
    // Past the --seconds limit the show is over: what runs on unseen before
    // the scene ends does not count.
    if (show_time_limit_reached() && ms > show_time_limit())
        ms = show_time_limit();
    viewer_status_clear();
    // The zero padding matters: 5007 ms prints as 5.007, where a bare remainder would read 5.7.
    say("[%6u.%03u s] %s", ms / 1000, ms % 1000, text);
}
}

void set_scene_log_enabled(bool enabled)
{
    log_enabled = enabled;
}

bool scene_log_enabled()
{
    return log_enabled;
}

void set_scene_log_quiet(bool quiet)
{
    log_quiet = quiet;
}

void scene_log_start(const char* scene)
{
    // This bookkeeping comes before the early return, so name, number and counters stay right
    // while logging is off or quiet.
    end_note[0] = '\0';
    counts_at_start = refresh_counts();
    std::snprintf(scene_name, sizeof scene_name, "%s", scene);
    ++scene_number;
    if (!log_enabled || log_quiet)
        return;
    char text[300];
    std::snprintf(text, sizeof text, "start %s", scene);
    log_line(text);
}

void scene_log_end(const char* scene, bool result)
{
    if (!log_enabled || log_quiet)
        return;
    const char* why = end_note;
    if (!result) {
        // A requested stop is looked at first, so a scene cut short is not reported as failed.
        // Without one, the load failure's text is used and the scene's own note is passed over.
        if (stop_requested)
            why = end_note[0] ? end_note : "stop requested";
        else
            why = load_failure()[0] ? load_failure() : "failed";
    } else if (!why[0]) {
        why = "done";
    }
    char text[900];
    std::snprintf(text, sizeof text, "end %s: %s", scene, why);
    log_line(text);
    // In real time: the frames made, those shown and those left out because
    // the machine had fallen behind, and what a frame cost to make. Headless
    // every frame is shown and costs nothing.
    RefreshCounts now = refresh_counts();
    uint64_t made = now.flips - counts_at_start.flips;
    uint64_t timed = now.timed - counts_at_start.timed;
    // With no timed frames there is no mean to take, and the division below would be by zero.
    if (timed == 0) {
        std::snprintf(text, sizeof text, "%s: %s", scene, counted(made, "frame", "frames").c_str());
    } else {
        // Nanoseconds to milliseconds a frame: 50,000,000 ns over 10 timed frames gives 5.00.
        double mean_ms = static_cast<double>(now.work_ns - counts_at_start.work_ns) / static_cast<double>(timed) / 1e6;
        std::snprintf(text, sizeof text,
                      "%s: %s made, %llu shown, %llu not shown; %.2f ms a frame to make, %llu took longer "
                      "than a refresh of %d Hz",
                      scene, counted(made, "frame", "frames").c_str(),
                      static_cast<unsigned long long>(now.shown - counts_at_start.shown),
                      static_cast<unsigned long long>(now.not_shown - counts_at_start.not_shown), mean_ms,
                      static_cast<unsigned long long>(now.late - counts_at_start.late), clock_refresh_rate());
    }
    log_line(text);
}

void note_scene_end(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // A later note replaces an earlier one, and text past 255 characters is cut.
    std::vsnprintf(end_note, sizeof end_note, format, args);
    va_end(args);
}

void verbose_log(const char* format, ...)
{
    // Quiet is not looked at here: these lines come out during a fast-forward too.
    if (!log_enabled)
        return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    log_line(text);
}

const char* current_scene_name()
{
    return scene_name;
}

int current_scene_number()
{
    return scene_number;
}

void reset_scene_count()
{
    std::snprintf(scene_name, sizeof scene_name, "-");
    scene_number = 0;
}

void save_scene_log(StateWriter& writer)
{
    // restore_scene_log reads these in the same order and with the same types; change both
    // together.
    state_put_value(writer, scene_name);
    state_put_value(writer, scene_number);
}

bool restore_scene_log(StateReader& reader)
{
    // Read into locals first, so a failed read leaves the current name and number alone.
    char name[sizeof scene_name] = {};
    int number = 0;
    if (!state_get_value(reader, name) || !state_get_value(reader, number))
        return false;
    // Saved bytes need not hold a terminator, and the name is later printed as a string.
    name[sizeof name - 1] = '\0';
    std::memcpy(scene_name, name, sizeof scene_name);
    scene_number = number;
    end_note[0] = '\0';
    // Counting starts afresh, so the end line covers the frames since the restore.
    counts_at_start = refresh_counts();
    return true;
}
