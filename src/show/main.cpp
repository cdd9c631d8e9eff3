// The desktop program: the show with its recording (--capture).
#include "capture/capture.h"
#include "platform/platform_sdl.h"
#include "show/program.h"

namespace {

// The rate, quality and force settings go in before capture_start, whose result and error text are
// passed back unchanged.
bool start_capture(const std::string& target, int fps, CaptureQuality quality, bool force, std::string* error)
{
    capture_set_frame_rate(fps);
    capture_set_quality(quality);
    capture_set_force(force);
    return capture_start(target, error);
}

// Filled by position, so the order here must follow the members of ShowRecording.
const ShowRecording capture_recording = {start_capture,         capture_writes_video,
                                         capture_begin_at_first_frame, capture_begin_no_earlier_than,
                                         capture_set_length_ms, capture_set_end_ms,
                                         capture_finish,        capture_stop_signal,
                                         capture_set_size};

}  // namespace

int main(int argc, char** argv)
{
    // The recording table is passed by address; being static, it outlives the run.
    return run_program(argc, argv, {platform_use_sdl, &capture_recording});
}
