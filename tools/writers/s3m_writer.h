// Writes S3M modules: header, order list, sample instruments (8 or 16 bit,
// looped or not) and packed patterns with notes, instruments, volumes and
// effects, the synchronisation command W among them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct S3mSample {
    std::string name;            // up to 27 characters
    // Signed samples; stored as 8 bit (each value -128..127) unless
    // sixteen_bit (the full int16 range).
    std::vector<int16_t> data;
    bool sixteen_bit = false;
    bool loop = false;
    uint32_t loop_start = 0;     // in samples
    uint32_t loop_end = 0;       // in samples, exclusive
    uint32_t c4_speed = 8363;    // playback rate of note C-4
    uint8_t volume = 64;         // 0..64
};

// Note values: octave << 4 | semitone (0 = C .. 11 = B), e.g. 0x40 is C-4.
constexpr uint8_t s3m_no_note = 255;
constexpr uint8_t s3m_note_off = 254;
constexpr uint8_t s3m_no_volume = 255;

// Effect letters as numbers: 'A' = 1 .. 'Z' = 26; 0 is none.
constexpr uint8_t s3m_effect(char letter)
{
    return static_cast<uint8_t>(letter - 'A' + 1);
}

struct S3mCell {
    uint8_t note = s3m_no_note;
    uint8_t instrument = 0;       // 1-based sample number, 0 for none
    uint8_t volume = s3m_no_volume;
    uint8_t effect = 0;
    uint8_t info = 0;
};

constexpr int s3m_rows = 64;
constexpr int s3m_max_channels = 32;

struct S3mPattern {
    std::array<std::array<S3mCell, s3m_max_channels>, s3m_rows> rows{};
};

struct S3mSong {
    std::string title;             // up to 27 characters
    uint8_t initial_speed = 6;     // ticks per row
    uint8_t initial_tempo = 125;   // BPM
    uint8_t global_volume = 64;
    uint8_t master_volume = 0x30 | 0x80;  // stereo flag set
    int channel_count = 8;         // 1..32
    std::vector<uint8_t> pan;      // per channel 0 (left) .. 15 (right); empty for defaults
    std::vector<uint8_t> orders;   // pattern numbers; 254 skip, 255 end
    std::vector<S3mSample> samples;
    std::vector<S3mPattern> patterns;
};

// The module's bytes; false with a reason when the song does not fit the
// format (a name too long, an order naming a missing pattern, a loop past
// the sample's end, an 8-bit value out of range, a cell beyond the channel
// count, ...).
bool encode_s3m(const S3mSong& song, std::vector<uint8_t>* out, std::string* error);
