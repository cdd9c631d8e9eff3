// One module in libopenmpt, rendered as 48 kHz interleaved 16-bit stereo.
// Only this file's implementation talks to libopenmpt; the music component,
// the cue tool and the tests go through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct ModulePlayer;

constexpr int module_sample_rate = 48000;

enum class ModuleEnd {
    loop,  // the show: at its end the song starts again, for ever
    stop,  // the cue sheet: one pass, reads return 0 frames at the end
};

// Loads a module from memory (libopenmpt copies what it needs). Every
// message libopenmpt logs while loading is appended to *log, one per line,
// when log is given. None, with a reason in *error, when it cannot load.
ModulePlayer* module_player_open(const uint8_t* data, size_t size, ModuleEnd end, std::string* log,
                                 std::string* error);
void module_player_close(ModulePlayer* player);

// Renders up to `frames` stereo frames into `samples` (2 x frames values);
// returns the frames rendered, fewer only at the end of a ModuleEnd::stop
// song, or for a song that plays nothing from its start (its order list
// begins with the end marker, or holds only markers): the cue renderer
// refuses those.
size_t module_player_render(ModulePlayer* player, int16_t* samples, size_t frames);

// Where playback stands after the last render: the order, pattern and row
// of the tick holding the last rendered frame, and the current speed
// (ticks per row) and tempo.
struct ModulePosition {
    int order = 0;
    int pattern = 0;
    int row = 0;
    int speed = 0;
    int tempo = 0;
};
ModulePosition module_player_position(ModulePlayer* player);

// Puts playback at the start of `row` of order list entry `order`, with
// the song's state (speed, tempo, volumes, effect memory, sample
// positions) worked out as libopenmpt plays up to there: close to what a
// player that got there by playing has, not always the same (a row the song
// reaches more than once is reached as the first time). False when there is
// no such position.
bool module_player_seek(ModulePlayer* player, int order, int row);

// Whether the module gives any sound from its start in the endless mode:
// false for one whose order list begins with its end marker or holds only
// markers, and for one libopenmpt cannot load. Tried on a player of its
// own that skips working out the song's length and subsongs at load time
// (most of the cost of loading a small module), which a first frame does
// not need.
bool module_plays_from_start(const uint8_t* data, size_t size);

// The length of one pass of the song in seconds (0 when unknown).
double module_player_length_seconds(ModulePlayer* player);

// Silent: every channel's volume at 0 (back to full when false). The song
// plays on as before (its rows, speed and tempo, and so its position after
// each render, do not change) but mixes nothing, so rendering costs little
// and gives silence. Not libopenmpt's channel mute: a muted channel's speed
// and tempo commands are skipped too, which moves the cues. False when
// libopenmpt cannot set the volumes.
bool module_player_set_silent(ModulePlayer* player, bool silent);
bool module_player_is_silent(const ModulePlayer* player);
