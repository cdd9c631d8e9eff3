// A video capture's frames and sound on their way into the encoder, on
// threads of their own: the show's thread hands over each frame it shows
// (its indices and colours where the display knows them, else its pixels)
// and how many frame instants show it; one thread turns each frame into
// 4:2:0 (scaled to the recording's size) and writes it that many times,
// another writes the sound, so that the show makes the next frame
// meanwhile and neither of the encoder's inputs waits on the other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/display.h"
#include "platform/indexed_source.h"

struct FfmpegProcess;

struct VideoFeedSettings {
    int frame_width = 0;   // the frames handed over
    int frame_height = 0;
    PixelFormatInfo format;
    int width = 0;         // the recording's; the frame's own size: no scaling
    int height = 0;
    PictureAspect aspect = PictureAspect::four_three;
    bool integer_scale = false;
};

// The bytes of one recorded frame (yuv420p of the recording's size).
size_t video_feed_frame_bytes(const VideoFeedSettings& settings);

// Starts both threads: frames into `encoder`'s standard input, sound
// (48 kHz interleaved stereo, 16-bit little-endian) into `sound_fd`, which
// the feed takes and closes when it finishes.
void video_feed_start(FfmpegProcess* encoder, int sound_fd, const VideoFeedSettings& settings);
bool video_feed_running();

// A new frame on screen (copied before this returns). Waits while the
// converting thread is a frame behind.
void video_feed_frame(const uint8_t* pixels, int pitch, const IndexedFrameSource* source);
// The frame last handed over fills `count` more frame instants.
void video_feed_write(uint64_t count);
void video_feed_sound(const int16_t* samples, size_t frames);

// True once a write failed: the encoder stopped taking what it is given.
// What is handed over after that is dropped.
bool video_feed_failed();

// Writes what was handed over (unless a write failed), closes the sound's
// pipe and waits for both threads. The encoder's own input stays open.
// False when a write failed; harmless when not running.
bool video_feed_finish();
