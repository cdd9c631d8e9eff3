// --capture: the frames shown at each refresh boundary of the virtual clock
// as PNG files in a folder, or piped to ffmpeg as an H.264 video; and the
// music as DIR/audio.wav, or as the video's AAC track.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/display.h"

// target: a folder, or a file name ending in ".mp4". Called once at start
// before the display opens; false with a reason when it cannot start.
bool capture_start(const std::string& target, std::string* error);
bool capture_active();

// Called by the headless flip: the frame that is shown from refresh
// boundary `boundary` on. Boundaries skipped since the last flip repeat the
// frame shown before.
void capture_frame(uint64_t boundary, const uint8_t* pixels, int pitch, const PixelFormatInfo& format,
                   int width, int height);

// Called by the music as it renders: 48 kHz interleaved stereo.
void capture_audio(const int16_t* samples, size_t frames);

// Leaves out everything before the first frame shown: the capture starts
// at that frame's refresh boundary, frames and sound alike (--start, whose
// fast-forward shows nothing). Called once after capture_start.
void capture_begin_at_first_frame();

// Writes the frames still due up to the current virtual time, makes the
// audio exactly as long as the frames, and finishes the video. False with a
// reason on failure.
bool capture_finish(std::string* error);

// Frames written so far.
uint64_t capture_frames_written();

// Decodes one back-buffer pixel row of any of the six formats into 8-bit
// R, G, B triples.
void decode_row_to_rgb(const uint8_t* row, const PixelFormatInfo& format, int width, uint8_t* rgb);
