// --capture: the frame on screen at each instant of the capture rate
// (--fps) on the virtual clock, as PNG files in a folder, or piped to
// ffmpeg as a video (H.264 in MP4, MOV and Matroska, VP9 in WebM); and the
// music as DIR/audio.wav, or as the video's sound track. The show flips at
// its own refresh rate whatever the capture rate: frames repeat or are
// skipped as the two rates meet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/display.h"

// target: a folder, or a video file name ending in .mp4, .mkv, .webm or
// .mov (in any case); any other name with an extension that is not an
// existing folder is refused. Called once at start before the display
// opens; false with a reason when it cannot start. From here until
// capture_finish, SIGINT and SIGTERM end the show instead of the process.
//
// Every file is made under a private name and renamed into place (never
// written through a link; platform/output_file.h). The target is locked
// until capture_finish: a second capture to the same folder or video is
// refused while the first one runs. A folder that holds an older
// capture's files (frame-*.png, audio.wav, or their unfinished private
// files) is refused, unless capture_set_force said to remove those first.
bool capture_start(const std::string& target, std::string* error);
bool capture_active();

// Whether capture_start would write `target` as a video (not a folder of
// PNG frames).
bool capture_writes_video(const std::string& target);

// --force: a folder capture first removes an older capture's files from
// the folder (and nothing else), saying so. Called before capture_start.
void capture_set_force(bool force);

// How a video is encoded (H.264 in .mp4, .mov and .mkv; WebM has one
// setting): fast is the quickest encoding, in the largest file; balanced
// a file to share, less than half as large, of a little lower quality than
// fast's; best the highest quality, in the most time.
enum class CaptureQuality { fast, balanced, best };
// Called once by main before the show starts; the default is balanced.
void capture_set_quality(CaptureQuality quality);

// --capture-size: a video recorded at width x height (each even, 2 to
// 7680 by 2 to 4320), the picture in it as a window of that size shows it
// in `aspect`, with whole factors only if `integer_scale`
// (platform/picture_fit.h, capture/scaled_yuv420.h); 0 x 0, the default,
// records the frame at its own size. PNG frames are always the frame's own.
// Called once by main before the show starts.
void capture_set_size(int width, int height, PictureAspect aspect, bool integer_scale);

// Frames per second of the recording (1 to 240; default 60). Called once
// by main before the show starts.
void capture_set_frame_rate(int fps);
// Sample position of captured frame j: ceil(j x 48000 / fps).
uint64_t capture_frame_time(uint64_t j);
// The sample position at which the recording ends if the show ends now:
// the first frame instant after the current virtual time (the last frame
// stays on screen up to it), and no later than capture_set_end says.
uint64_t capture_end_time();

// The show ends at `ms` of show time (--seconds), 0 for no end: no frame
// instant at or after it is recorded, and the sound ends with the frames.
// Called when the limit is set, before the show reaches it.
void capture_set_end_ms(uint32_t ms);

// True once a write has failed or SIGINT or SIGTERM has come: the headless
// pump then asks the show to end. Polled by the headless display.
bool capture_should_stop();

// The signal that ended the capture, or 0. Read by main after
// capture_finish, for the exit status.
int capture_stop_signal();

// Called by the headless flip: the frame that is shown from refresh
// boundary `boundary` on. Frame instants before it record the frame shown
// before.
void capture_frame(uint64_t boundary, const uint8_t* pixels, int pitch, const PixelFormatInfo& format,
                   int width, int height);

// A frame shown from the show's time `samples` on, between two refresh
// boundaries (a start at a time that lands between two flips).
void capture_frame_from(uint64_t samples, const uint8_t* pixels, int pitch, const PixelFormatInfo& format,
                        int width, int height);

// Called by the music as it renders: 48 kHz interleaved stereo.
void capture_audio(const int16_t* samples, size_t frames);

// Leaves out everything before the first frame shown: the capture starts
// at that frame's refresh boundary, frames and sound alike (--start, whose
// fast-forward shows nothing). Called once after capture_start.
void capture_begin_at_first_frame();
// With capture_begin_at_first_frame, for a start at a time: no capture
// instant before `samples` either (the frame shown first is the one on
// screen there). Called before the first frame is shown.
void capture_begin_no_earlier_than(uint64_t samples);
// With capture_begin_at_first_frame and --seconds: the recording is `ms`
// long from its time 0 exactly (ms x fps / 1000 frames, and the sound of a
// recording of that length from the start). Once time 0 is known,
// `play_to` is called with the show time the show must play to for that.
void capture_set_length_ms(uint32_t ms, void (*play_to)(uint32_t ms));

// Writes the frames still due up to the current virtual time, makes the
// audio exactly as long as the frames, and finishes the video; prints what
// was written. After a failure, what stays on disk is whole: the PNGs
// written, audio.wav cut to the sound that reached the disk, and no video
// or temporary file. False with a reason on failure.
bool capture_finish(std::string* error);

// Frames written so far.
uint64_t capture_frames_written();

// Decodes one back-buffer pixel row of any of the six formats into 8-bit
// R, G, B triples.
void decode_row_to_rgb(const uint8_t* row, const PixelFormatInfo& format, int width, uint8_t* rgb);
