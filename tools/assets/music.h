// The pack's music: the cue sheet that says where the synchronisation
// commands go, the synthesised instruments, and the composition.
#pragma once

#include <string>
#include <vector>

#include "writers/s3m_writer.h"

// One line of the cue sheet: the scene it drives, the command's value and
// the time from the start of the module at which it sounds.
struct Cue {
    std::string scene;
    int value = 0;
    long milliseconds = 0;
    int line = 0;  // line number in the sheet, for messages
};

// The module's fixed pace: speed 6 at 125 BPM gives rows of 120 ms.
constexpr int music_speed = 6;
constexpr int music_tempo = 125;
constexpr int row_milliseconds = 2500 * music_speed / music_tempo;
// 140 bars of 16 rows, 35 patterns: 4 min 28.80 s, past the show's end.
constexpr int music_bar_count = 140;

// Reads "scene value time" lines; '#' starts a comment. Times are seconds
// (decimal) or minutes:seconds, and must fall on a row (a multiple of 120 ms).
bool read_cue_sheet(const std::string& path, std::vector<Cue>* cues, std::string* error);

// The same from the sheet's text; `path` names it in messages.
bool parse_cue_sheet(const std::string& text, const std::string& path, std::vector<Cue>* cues, std::string* error);

// assets/cues.txt as it was when the tool was built (the default sheet).
extern const char* const built_in_cue_sheet;

// The instruments, synthesised (1-based numbers as the patterns use them).
std::vector<S3mSample> make_instruments();

// The whole song, with a W command on the cue channel at each cue's row.
bool compose_music(const std::vector<Cue>& cues, S3mSong* song, std::string* error);

// A template for a musician: as long as the song and at its pace, a click
// on every beat (a higher one on each bar's first) on channel 1, and a W
// command on channel 2 at each cue's row; nothing else.
bool compose_template(const std::vector<Cue>& cues, S3mSong* song, std::string* error);
