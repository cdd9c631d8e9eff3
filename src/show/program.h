// The whole program behind main: options, settings, the backends, the data
// check, the show and its exit status.
#pragma once

#include <cstdint>
#include <string>

#include "capture/capture.h"

// What records the show for --capture (the desktop program's capture). A
// build without one refuses --capture.
struct ShowRecording {
    // Starts a recording into `target` at `fps` frames a second and in
    // that quality, before the display opens; false with a reason when it
    // cannot start.
    bool (*start)(const std::string& target, int fps, CaptureQuality quality, std::string* error);
    // The recording leaves out what comes before the first frame shown.
    void (*begin_at_first_frame)();
    // ... and before this show time (a start at a time).
    void (*begin_no_earlier_than)(uint64_t samples);
    // The show ends at this show time (--seconds): so does the recording.
    void (*set_end_ms)(uint32_t ms);
    // Finishes what was recorded; false with a reason.
    bool (*finish)(std::string* error);
    // The signal (SIGINT, SIGTERM) that ended the recording, or 0.
    int (*stop_signal)();
};

// What the entry point brings: the window's backends (SDL on the desktop,
// the page's in a browser), chosen when the show plays on screen, and the
// recording, null where there is none.
struct ProgramParts {
    void (*use_window_backends)();
    const ShowRecording* recording;
};

// Runs the program as `brovanel` with these arguments; its exit status.
int run_program(int argc, char** argv, const ProgramParts& parts);
