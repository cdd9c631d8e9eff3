// The digest of the music as the virtual clock renders it (--digest): every
// 48 kHz stereo sample of the song, 16-bit little-endian, left then right,
// from its first frame to the last one rendered before the digest stops.
#pragma once

#include <cstddef>
#include <cstdint>

// Starts a fresh digest; false when no memory could be had.
bool audio_digest_start();
bool audio_digest_active();

// Called by the music as it renders for the virtual clock.
void audio_digest_add(const int16_t* samples, size_t frames);

// Ends the digest: its value and the number of stereo frames it covers.
// Zero frames and the hash of nothing when it never started.
void audio_digest_stop(uint64_t* value, uint64_t* frames);
