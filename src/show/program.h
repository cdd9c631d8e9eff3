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
    // that quality, before the display opens; with `force` an older
    // recording in a folder is removed first. False with a reason when it
    // cannot start.
    bool (*start)(const std::string& target, int fps, CaptureQuality quality, bool force, std::string* error);
    // Whether `target` is recorded as a video (not as a folder of frames).
    bool (*writes_video)(const std::string& target);
    // The recording leaves out what comes before the first frame shown.
    void (*begin_at_first_frame)();
    // ... and before this show time (a start at a time).
    void (*begin_no_earlier_than)(uint64_t samples);
    // ... and is `ms` long from its first frame exactly, calling `play_to`
    // with the show time the show must then play to.
    void (*set_length_ms)(uint32_t ms, void (*play_to)(uint32_t ms));
    // The show ends at this show time (--seconds): so does the recording.
    void (*set_end_ms)(uint32_t ms);
    // Finishes what was recorded; false with a reason.
    bool (*finish)(std::string* error);
    // The signal (SIGINT, SIGTERM) that ended the recording, or 0.
    int (*stop_signal)();
    // A video's size (0 x 0: the frame's own) and the picture's fit in
    // it; called before start when set.
    void (*set_size)(int width, int height, PictureAspect aspect, bool integer_scale) = nullptr;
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
