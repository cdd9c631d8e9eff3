// Small modules for the music tests, built with our S3M writer.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "writers/s3m_writer.h"

// A looped square-ish tone, loud enough that rendering is clearly not silent.
inline S3mSample music_test_tone(bool sixteen_bit)
{
    S3mSample sample;
    sample.name = sixteen_bit ? "tone16" : "tone8";
    sample.sixteen_bit = sixteen_bit;
    int peak = sixteen_bit ? 20000 : 100;
    for (int i = 0; i < 64; ++i) {
        double phase = 2.0 * 3.14159265358979 * i / 64.0;
        sample.data.push_back(static_cast<int16_t>(peak * std::sin(phase)));
    }
    sample.loop = true;
    sample.loop_start = 0;
    sample.loop_end = 64;
    return sample;
}

// A song of `patterns` empty patterns played in order, speed 6, tempo 125
// (a tick of 20 ms, a row of 120 ms), with one tone sample per bit depth.
inline S3mSong music_test_song(int patterns, int channels = 4)
{
    S3mSong song;
    song.title = "test song";
    song.channel_count = channels;
    song.samples = {music_test_tone(false), music_test_tone(true)};
    song.patterns.resize(static_cast<size_t>(patterns));
    for (int p = 0; p < patterns; ++p)
        song.orders.push_back(static_cast<uint8_t>(p));
    return song;
}

inline S3mCell music_note(uint8_t note, uint8_t instrument)
{
    S3mCell cell;
    cell.note = note;
    cell.instrument = instrument;
    return cell;
}

inline S3mCell music_effect(char letter, uint8_t info)
{
    S3mCell cell;
    cell.effect = s3m_effect(letter);
    cell.info = info;
    return cell;
}

inline std::vector<uint8_t> music_encode(const S3mSong& song)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!encode_s3m(song, &bytes, &error))
        return {};
    return bytes;
}

// Keeps the first `keep` bytes (all of them when there are fewer).
inline std::vector<uint8_t> first_bytes(const std::vector<uint8_t>& bytes, size_t keep)
{
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(std::min(keep, bytes.size())));
}
