// --frame-times: one line per frame a real-time run makes, for the
// real-time benchmark: the scene, the frame's refresh boundary in the
// show's time, and when it reached the screen in real time (both in µs on
// the same clock, which the music's start sets equal), or "-" for a frame
// left out because the machine had fallen behind; then the real time the
// frame took to make and to present, in µs (refresh_pacer.h, FrameTiming;
// "-" where there is none). Comment lines ("# ...") say where real time 0
// lies on the machine's monotonic clock, whenever it moves (the music's
// start sets it, and the music keeps it where it is heard), so that the
// moments can be set beside a recording.
#pragma once

#include <string>

// Opens the file (replacing it); false with a reason. Called by main.
bool frame_times_start(const std::string& path, std::string* error);
bool frame_times_active();
// Called by show_true_color_frame for each frame after its flip, or when
// it was left out: the show's time (samples) of the frame, its refresh
// boundary (or, for a seek that lands between two flips, the boundary of
// the frame it shows).
void frame_times_record(bool shown, uint64_t samples, const char* scene);
// Closes the file; false with a reason when not all of it was written.
bool frame_times_finish(std::string* error);
