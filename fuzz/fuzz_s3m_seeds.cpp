// Writes the seed corpus of the module fuzzers into DIR/s3m: modules made
// by our own S3M writer. Small ones with cues on rows that jumps, breaks,
// loops and delays play again, and songs that end inside a short read; and
// modules of the sizes real songs have (up to about 500 KB: dozens of
// instruments, many patterns full of notes and effects), so that the
// fuzzers try large files too.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "writers/s3m_writer.h"

namespace {

S3mSample tone(bool sixteen_bit, int length)
{
    S3mSample s;
    s.name = sixteen_bit ? "t16" : "t8";
    s.sixteen_bit = sixteen_bit;
    int peak = sixteen_bit ? 12000 : 90;
    for (int i = 0; i < length; ++i)
        s.data.push_back(static_cast<int16_t>(peak * std::sin(6.2831853 * i / 32.0)));
    s.loop = true;
    s.loop_end = static_cast<uint32_t>(length);
    return s;
}

S3mCell cell(uint8_t note, uint8_t instrument, char effect, uint8_t info)
{
    S3mCell c;
    c.note = note;
    c.instrument = instrument;
    if (effect) {
        c.effect = static_cast<uint8_t>(effect - 'A' + 1);
        c.info = info;
    }
    return c;
}

S3mSong base(int patterns, int channels, uint8_t speed, uint8_t tempo)
{
    S3mSong song;
    song.title = "seed";
    song.channel_count = channels;
    song.initial_speed = speed;
    song.initial_tempo = tempo;
    song.samples = {tone(false, 32), tone(true, 64)};
    song.patterns.resize(static_cast<size_t>(patterns));
    for (int p = 0; p < patterns; ++p)
        song.orders.push_back(static_cast<uint8_t>(p));
    return song;
}

// A song of `patterns` patterns on `channels` channels, dense with notes,
// volumes and the effects a tracker song uses, a cue (W) every 16 rows, and
// `instruments` looped samples of about `sample_length` samples each (8-
// and 16-bit alike). Deterministic in `seed`.
S3mSong large_song(int channels, int instruments, int patterns, int sample_length, uint32_t seed)
{
    uint32_t state = seed * 2654435761u;
    auto next = [&state](uint32_t range) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % range;
    };
    S3mSong song;
    song.title = "seed " + std::to_string(seed);
    song.channel_count = channels;
    song.initial_speed = static_cast<uint8_t>(3 + next(4));
    song.initial_tempo = static_cast<uint8_t>(110 + next(60));
    for (int i = 0; i < instruments; ++i) {
        S3mSample sample = tone(i % 3 == 0, sample_length + static_cast<int>(next(200)));
        sample.name = "ins" + std::to_string(i);
        sample.loop_start = static_cast<uint32_t>(next(16));
        sample.c4_speed = 8363 + next(8000);
        sample.volume = static_cast<uint8_t>(32 + next(33));
        song.samples.push_back(sample);
    }
    const char effects[] = {'A', 'D', 'E', 'F', 'G', 'H', 'J', 'K', 'L', 'O', 'Q', 'R', 'S', 'T', 'U', 'V', 'X'};
    song.patterns.resize(static_cast<size_t>(patterns));
    for (int p = 0; p < patterns; ++p) {
        for (int row = 0; row < s3m_rows; ++row) {
            for (int c = 0; c < channels; ++c) {
                if (next(4) == 0)
                    continue;
                S3mCell& x = song.patterns[static_cast<size_t>(p)].rows[static_cast<size_t>(row)][static_cast<size_t>(c)];
                x.note = static_cast<uint8_t>((2 + next(5)) << 4 | next(12));
                x.instrument = static_cast<uint8_t>(1 + next(static_cast<uint32_t>(instruments)));
                if (next(3) == 0)
                    x.volume = static_cast<uint8_t>(next(65));
                if (next(3) == 0) {
                    x.effect = static_cast<uint8_t>(effects[next(sizeof effects)] - 'A' + 1);
                    x.info = static_cast<uint8_t>(next(256));
                    // A song's pace: speeds of 2 to 8 ticks, tempos of 100
                    // to 227, and no pattern delays or loops.
                    if (x.effect == 'S' - 'A' + 1)
                        x.info = static_cast<uint8_t>(0x80 | (x.info & 15));
                    if (x.effect == 'A' - 'A' + 1)
                        x.info = static_cast<uint8_t>(2 + x.info % 7);
                    if (x.effect == 'T' - 'A' + 1)
                        x.info = static_cast<uint8_t>(100 + x.info % 128);
                }
            }
            if (row % 16 == 0)
                song.patterns[static_cast<size_t>(p)].rows[static_cast<size_t>(row)][static_cast<size_t>(channels - 1)] =
                    cell(s3m_no_note, 0, 'W', static_cast<uint8_t>(1 + (p + row / 16) % 8));
        }
    }
    for (int o = 0; o < patterns + patterns / 4; ++o)
        song.orders.push_back(static_cast<uint8_t>(next(static_cast<uint32_t>(patterns))));
    song.orders.push_back(255);
    return song;
}

std::vector<S3mSong> songs()
{
    std::vector<S3mSong> out;
    // Cues on plain rows, several on one row, out of channel order.
    S3mSong a = base(2, 4, 3, 125);
    a.patterns[0].rows[0][0] = cell(0x40, 1, 'W', 1);
    a.patterns[0].rows[0][3] = cell(s3m_no_note, 0, 'W', 2);
    a.patterns[0].rows[0][1] = cell(s3m_no_note, 0, 'W', 3);
    a.patterns[0].rows[16][2] = cell(0x47, 2, 'W', 4);
    a.patterns[1].rows[5][0] = cell(s3m_no_note, 0, 'W', 5);
    out.push_back(a);
    // A song that ends by a jump back inside a chunk, at the fastest rows.
    S3mSong b = base(1, 2, 1, 150);
    b.orders = {0};
    b.patterns[0].rows[0][0] = cell(0x40, 1, 'W', 7);
    b.patterns[0].rows[1][1] = cell(s3m_no_note, 0, 'B', 0);
    out.push_back(b);
    // A break, a pattern loop on one row, a pattern delay, tempo changes.
    S3mSong c = base(3, 4, 2, 200);
    c.orders = {0, 254, 1, 2, 255};
    c.patterns[0].rows[2][0] = cell(0x40, 1, 'W', 9);
    c.patterns[0].rows[2][1] = cell(s3m_no_note, 0, 'S', 0xB2);
    c.patterns[0].rows[4][0] = cell(s3m_no_note, 0, 'S', 0xE3);
    c.patterns[0].rows[4][1] = cell(s3m_no_note, 0, 'W', 10);
    c.patterns[0].rows[6][2] = cell(s3m_no_note, 0, 'C', 0x10);
    c.patterns[1].rows[16][0] = cell(0x52, 2, 'T', 255);
    c.patterns[1].rows[17][3] = cell(s3m_no_note, 0, 'W', 11);
    c.patterns[1].rows[20][1] = cell(s3m_no_note, 0, 'A', 1);
    c.patterns[2].rows[0][0] = cell(s3m_no_note, 0, 'W', 12);
    c.patterns[2].rows[1][0] = cell(s3m_no_note, 0, 'B', 1);
    out.push_back(c);
    // No cue at all, and cues only after the end marker.
    S3mSong d = base(2, 1, 6, 125);
    d.orders = {0, 255, 1};
    d.patterns[0].rows[0][0] = cell(0x40, 1, 0, 0);
    d.patterns[1].rows[0][0] = cell(s3m_no_note, 0, 'W', 13);
    out.push_back(d);
    // Songs of real sizes.
    out.push_back(large_song(16, 24, 16, 1000, 1));
    out.push_back(large_song(24, 48, 24, 1500, 2));
    out.push_back(large_song(32, 99, 40, 1200, 3));
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: brovanel_fuzz_s3m_seeds DIR\n");
        return 2;
    }
    std::string dir = std::string(argv[1]) + "/s3m";
    mkdir(argv[1], 0777);
    mkdir(dir.c_str(), 0777);
    int n = 0;
    bool ok = true;
    for (const S3mSong& song : songs()) {
        std::vector<uint8_t> bytes;
        std::string error;
        if (!encode_s3m(song, &bytes, &error)) {
            std::fprintf(stderr, "s3m seeds: %s\n", error.c_str());
            ok = false;
            continue;
        }
        std::string path = dir + "/seed" + std::to_string(n++) + ".s3m";
        FILE* file = std::fopen(path.c_str(), "wb");
        ok = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && ok;
        ok = file && std::fclose(file) == 0 && ok;
    }
    return ok ? 0 : 1;
}
