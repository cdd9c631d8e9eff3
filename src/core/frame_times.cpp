#include "core/frame_times.h"

#include <cinttypes>
#include <cstdio>

#include "core/scene_log.h"
#include "platform/clock.h"
#include "platform/output_file.h"
#include "platform/refresh_pacer.h"
#include "platform/virtual_clock.h"

namespace {
// Written under a private name, renamed into place when the run ends.
OutputFile output;
FILE* file = nullptr;
std::string file_path;
// The real-time origin last written (see frame_times.h).
uint64_t origin_written_ns = 0;

// A comment line with the time source's reading at real time 0, whenever it
// has moved by more than 1 ms since the last one: the shown times of the
// lines after it are on the machine's monotonic clock from there.
void note_real_origin()
{
    uint64_t origin = clock_real_origin_ns();
    uint64_t moved = origin > origin_written_ns ? origin - origin_written_ns : origin_written_ns - origin;
    if (origin_written_ns != 0 && moved <= 1000000)
        return;
    origin_written_ns = origin;
    std::fprintf(file, "# real time 0 at %" PRIu64 " ns of the monotonic clock\n", origin);
}
}  // namespace

bool frame_times_start(const std::string& path, std::string* error)
{
    std::string reason;
    if (!open_output_file(path, &output, &reason)) {
        *error = "--frame-times: cannot write " + path + ": " + reason;
        return false;
    }
    file = output.stream;
    file_path = path;
    origin_written_ns = 0;
    std::fprintf(file, "# scene boundary_us shown_us make_us present_us\n");
    return true;
}

bool frame_times_active()
{
    return file != nullptr;
}

void frame_times_record(bool shown, uint64_t samples, const char* scene)
{
    if (!file)
        return;
    uint64_t boundary_us = samples * 1000000 / virtual_samples_per_second;
    FrameTiming timing = last_frame_timing();
    char make[24] = "-";
    if (timing.made_timed)
        std::snprintf(make, sizeof make, "%" PRIu64, timing.make_ns / 1000);
    note_real_origin();
    if (shown)
        std::fprintf(file, "%s %" PRIu64 " %" PRIu64 " %s %" PRIu64 "\n", scene, boundary_us, real_clock_ns() / 1000,
                     make, timing.present_ns / 1000);
    else
        std::fprintf(file, "%s %" PRIu64 " - %s -\n", scene, boundary_us, make);
}

bool frame_times_finish(std::string* error)
{
    if (!file)
        return true;
    std::string reason;
    bool ok = finish_output_file(&output, &reason);
    file = nullptr;
    if (!ok)
        *error = "--frame-times: could not write all of " + file_path + ": " + reason;
    return ok;
}
