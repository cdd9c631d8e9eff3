// Writes the seed corpus of the module fuzzers into DIR/s3m: small modules
// made by our own S3M writer, with cues on rows that jumps, breaks, loops
// and delays play again, and songs that end inside a short read.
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
