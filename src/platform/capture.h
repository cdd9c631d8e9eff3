// --capture: the frame on screen at each instant of the capture rate
// (--fps) on the virtual clock, as PNG files in a folder, or piped to
// ffmpeg as an H.264 video; and the music as DIR/audio.wav, or as the
// video's AAC track. The show flips at its own refresh rate whatever the
// capture rate: frames repeat or are skipped as the two rates meet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/display.h"

// target: a folder, or a file name ending in ".mp4". Called once at start
// before the display opens; false with a reason when it cannot start.
bool capture_start(const std::string& target, std::string* error);
bool capture_active();

// Frames per second of the recording (1 to 240; default 60). Called once
// by main before the show starts.
void capture_set_frame_rate(int fps);
// Sample position of captured frame j: ceil(j x 48000 / fps).
uint64_t capture_frame_time(uint64_t j);
// The sample position at which the recording ends if the show ends now:
// the first frame instant after the current virtual time (the last frame
// stays on screen up to it).
uint64_t capture_end_time();

// Called by the headless flip: the frame that is shown from refresh
// boundary `boundary` on. Frame instants before it record the frame shown
// before.
void capture_frame(uint64_t boundary, const uint8_t* pixels, int pitch, const PixelFormatInfo& format,
                   int width, int height);

// Called by the music as it renders: 48 kHz interleaved stereo.
void capture_audio(const int16_t* samples, size_t frames);

// Writes the frames still due up to the current virtual time, makes the
// audio exactly as long as the frames, and finishes the video. False with a
// reason on failure.
bool capture_finish(std::string* error);

// Frames written so far.
uint64_t capture_frames_written();

// Decodes one back-buffer pixel row of any of the six formats into 8-bit
// R, G, B triples.
void decode_row_to_rgb(const uint8_t* row, const PixelFormatInfo& format, int width, uint8_t* rgb);
