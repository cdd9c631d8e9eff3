#include "core/scene_log.h"

#include <cstdarg>
#include <cstdio>

#include "core/failure.h"
#include "core/state.h"
#include "platform/clock.h"
#include "platform/refresh_pacer.h"

namespace {
bool log_enabled = false;
char end_note[256];
RefreshCounts counts_at_start;
const char* scene_name = "-";

void log_line(const char* text)
{
    uint32_t ms = platform_clock_peek();
    std::fprintf(stderr, "brovanel: [%6u.%03u s] %s\n", ms / 1000, ms % 1000, text);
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

void scene_log_start(const char* scene)
{
    end_note[0] = '\0';
    counts_at_start = refresh_counts();
    scene_name = scene;
    if (!log_enabled)
        return;
    char text[300];
    std::snprintf(text, sizeof text, "start %s", scene);
    log_line(text);
}

void scene_log_end(const char* scene, bool result)
{
    if (!log_enabled)
        return;
    const char* why = end_note;
    if (!result) {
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
    // Frames that took longer than a refresh to make: the frame-counting
    // parts of a scene fall that far behind its music. None headless.
    RefreshCounts now = refresh_counts();
    std::snprintf(text, sizeof text, "%s: %llu frames, %llu late (took longer than a refresh of %d Hz)", scene,
                  static_cast<unsigned long long>(now.flips - counts_at_start.flips),
                  static_cast<unsigned long long>(now.late - counts_at_start.late), clock_refresh_rate());
    log_line(text);
}

void note_scene_end(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(end_note, sizeof end_note, format, args);
    va_end(args);
}

void verbose_log(const char* format, ...)
{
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
