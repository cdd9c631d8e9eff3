// The song's rows and cues from its start, as the show's renderer finds
// them, for a show that does not play the song from its start (a seek):
// the cues then come from here, the same at the same frames, whatever a
// player put somewhere in the middle of the song would report. Found by a
// renderer of its own that renders the song silently, as far as asked.
// One thread may extend it in the background while the show reads it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "music/cue_renderer.h"

struct CueTimeline;

// A timeline of the module file's bytes (copied); none with a reason when
// the renderer cannot open it.
CueTimeline* cue_timeline_open(const uint8_t* module, size_t size, std::string* error);
void cue_timeline_close(CueTimeline* timeline);

// Renders on until every row that begins before song frame `frame` is
// known (waits for a background extension meanwhile).
void cue_timeline_reach(CueTimeline* timeline, uint64_t frame);
// Song frames rendered so far: rows and cues before it are known.
uint64_t cue_timeline_known(CueTimeline* timeline);

// The row sounding at song frame `frame` (the last row to start at or
// before it), once the timeline has reached `frame`; false before the
// first row.
bool cue_timeline_row_at(CueTimeline* timeline, uint64_t frame, RowPass* row);

// Appends to `cues` the cues whose rows start in [from, before), in order.
// The timeline must have reached `before`.
void cue_timeline_cues(CueTimeline* timeline, uint64_t from, uint64_t before, std::vector<CueEvent>* cues);

// Extends the timeline in steps up to song frame `frame` on the calling
// thread, letting go of it between steps so that readers are not held up;
// stops early when `stop` becomes true. For a background thread.
void cue_timeline_extend_in_steps(CueTimeline* timeline, uint64_t frame, const std::atomic<bool>* stop);
