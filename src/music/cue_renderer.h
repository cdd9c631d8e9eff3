// Renders a module with its synchronisation commands blanked and finds
// when each of them sounds. Rendering is cut at every multiple of
// cue_chunk_frames (5 ms) of the song's own time and the player's position
// is looked at there, so that every row is seen and the cues come out at
// the same frames however the caller splits its reads. Used by both ways
// of playing (audio device, virtual clock) and by the cue tool, so that
// they agree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/module_player.h"
#include "music/row_tracker.h"
#include "music/s3m_scan.h"

constexpr uint64_t cue_chunk_frames = 240;

struct CueEvent {
    uint64_t frame = 0;  // the song's frame at which the command's row starts
    int order = 0;
    int pattern = 0;
    int row = 0;
    int channel = 0;  // 0-based
    uint8_t value = 0;
};

struct CueRenderer;

// The module's bytes as scanned by scan_s3m (the original file: its W
// commands are blanked here before libopenmpt sees them). None with a
// reason when the scan refuses it, libopenmpt cannot load it, or it plays
// no pattern at all.
CueRenderer* cue_renderer_open(const uint8_t* data, size_t size, ModuleEnd end, std::string* error);
void cue_renderer_close(CueRenderer* renderer);

// Renders the next `frames` frames (interleaved stereo, 2 x frames values)
// and queues the cues whose rows begin in them. Past the end of a
// ModuleEnd::stop song the rest is silence. Returns the frames that were
// music.
size_t cue_renderer_render(CueRenderer* renderer, int16_t* samples, size_t frames);

// Frames rendered so far.
uint64_t cue_renderer_frames(const CueRenderer* renderer);
// True once a ModuleEnd::stop song has ended.
bool cue_renderer_ended(const CueRenderer* renderer);

// Takes the oldest queued cue whose frame lies before `before`; false when
// there is none.
bool cue_renderer_take(CueRenderer* renderer, uint64_t before, CueEvent* event);

// The length of one pass of the song in seconds.
double cue_renderer_length_seconds(CueRenderer* renderer);

// Mutes the song (true) or lets it sound again: the cues and their frames
// stay the same, only the samples become silence. For a song nobody hears.
void cue_renderer_set_silent(CueRenderer* renderer, bool silent);

// Called with every row as it starts to sound (not only rows with cues),
// on the thread that renders; nullptr removes it.
using CueRowListener = void (*)(void* context, const RowPass& pass);
void cue_renderer_set_row_listener(CueRenderer* renderer, CueRowListener listener, void* context);

// Puts the song at frame `frame`, which the row `row` (order, row and the
// frame it starts at, as a row listener was told) holds: the player goes to
// that row's start and renders silently up to `frame`. The frames count
// from `frame` on as if the song had been rendered up to there; the queued
// cues are dropped and the cues that follow are found again, but the
// player's state is only close to one that played up to there (see
// module_player_seek): take the cues from a cue timeline instead. False
// when the player cannot go there.
bool cue_renderer_seek(CueRenderer* renderer, const RowPass& row, uint64_t frame);

// What the scan found in the module.
const S3mScan& cue_renderer_scan(const CueRenderer* renderer);
