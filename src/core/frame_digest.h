// --digest FILE: one line per frame shown, and digests of the whole show.
//
// Each frame is hashed as the 32-bit frame handed to the display (display
// width x height pixels 0x00RRGGBB, each as 4 little-endian bytes), before
// the row converter: the same frame gives the same hash whatever the
// back buffer's pixel format. The file reads
//
//   # brovanel frame digest: frame, show time (ms), scene, hash
//   0 17 title 9c0f3a4e12b75d60
//   ...
//   size 640x480
//   frames 14350
//   show 51a7c0de33b09e11
//   audio 03be6a1175c2f0d8 11639520
//
// Frames count from 0; the show time is the clock when the frame was
// shown. `show` is the hash of every frame's hash in turn (8 little-endian
// bytes each); `audio` is the music's digest and its number of stereo
// sample frames (music/audio_digest.h).
#pragma once

#include <cstdint>
#include <string>

// Opens the digest file and starts the audio digest. False with a reason
// when the file cannot be made.
bool frame_digest_start(const std::string& path, std::string* error);
bool frame_digest_active();

// Frames first..last (inclusive) are also written as PNG files named
// FILE.frame-NNNNNN.png beside the digest file.
void frame_digest_write_pngs(uint64_t first, uint64_t last);

// Called for each frame that is shown, with the show's time (ms) it was
// shown at and the scene that presented it.
void frame_digest_record(const uint32_t* frame, int32_t width, int32_t height, uint32_t ms, const char* scene);

struct ShowDigest {
    int32_t width = 0;
    int32_t height = 0;
    uint64_t frames = 0;
    uint64_t show = 0;
    uint64_t audio = 0;
    uint64_t audio_frames = 0;
};

// Writes the closing lines and closes the file. False with a reason when
// the file or a PNG could not be written.
bool frame_digest_finish(ShowDigest* digest, std::string* error);

// The hash of one 32-bit frame, as the digest file gives it.
uint64_t hash_true_color_frame(const uint32_t* frame, int32_t width, int32_t height);
