// The template module: the cues in place on the song's grid, and a click
// track to play along to, for a musician who writes the show's music.
#include <cmath>

#include "assets/music.h"

namespace {

constexpr int rows_per_beat = 4;
constexpr int rows_per_bar = 16;
constexpr int total_rows = music_bar_count * rows_per_bar;
constexpr int click_channel = 0;
constexpr int cue_channel = 1;

// A short decaying tone: the click, `cycles_per_sample` x 8363 Hz at C-4
// (about 1000 Hz for a bar's first beat, 500 for the others); 400 samples
// last 48 ms.
S3mSample click(const char* name, double cycles_per_sample)
{
    S3mSample sample;
    sample.name = name;
    const double pi = 3.14159265358979;
    for (int i = 0; i < 400; ++i) {
        double envelope = std::exp(-i / 60.0);
        double value = 110.0 * envelope * std::sin(2 * pi * cycles_per_sample * i);
        sample.data.push_back(static_cast<int16_t>(std::lround(value)));
    }
    sample.volume = 40;
    return sample;
}

}  // namespace

bool compose_template(const std::vector<Cue>& cues, S3mSong* song, std::string* error)
{
    *song = S3mSong{};
    song->title = "Brovanel cue template";
    song->initial_speed = music_speed;
    song->initial_tempo = music_tempo;
    song->channel_count = 2;
    song->pan = {7, 8};
    song->samples = {click("click (bar)", 0.12), click("click (beat)", 0.06)};
    song->patterns.resize(total_rows / 64);
    for (int row = 0; row < total_rows; row += rows_per_beat) {
        S3mCell& cell =
            song->patterns[static_cast<size_t>(row / 64)].rows[static_cast<size_t>(row % 64)][click_channel];
        cell.note = 0x40;
        cell.instrument = row % rows_per_bar == 0 ? 1 : 2;
    }
    for (const Cue& cue : cues) {
        int row = static_cast<int>(cue.milliseconds / row_milliseconds);
        if (row >= total_rows) {
            *error = "cue sheet line " + std::to_string(cue.line) + ": the time lies past the end of the music";
            return false;
        }
        S3mCell& cell =
            song->patterns[static_cast<size_t>(row / 64)].rows[static_cast<size_t>(row % 64)][cue_channel];
        if (cell.effect != 0) {
            *error = "cue sheet line " + std::to_string(cue.line) + ": another cue is on the same row";
            return false;
        }
        cell.effect = s3m_effect('W');
        cell.info = static_cast<uint8_t>(cue.value);
    }
    for (size_t p = 0; p < song->patterns.size(); ++p)
        song->orders.push_back(static_cast<uint8_t>(p));
    return true;
}
