// Tells from the player's position, looked at after each short rendered
// chunk, when a row starts to sound: on a change of order or row, and, for
// a row that can follow itself (a pattern loop on one row, a jump to
// itself), when its predicted length has run out although the position
// has not changed. Knows nothing of libopenmpt; fed by the cue renderer.
#pragma once

#include <cstdint>

#include "platform/module_player.h"
#include "music/s3m_scan.h"

struct RowTracker {
    bool started = false;
    int order = -1;
    int row = -1;
    uint64_t start = 0;   // first frame of the current pass of the row
    uint64_t length = 0;  // its predicted length in frames
    bool may_repeat = false;
};

struct RowPass {
    uint64_t start = 0;  // the frame at which the row starts to sound
    int order = 0;
    int pattern = 0;
    int row = 0;
};

// Frames per tick in the classic tempo mode of S3M: rate x 2.5 / tempo,
// truncated as the player does.
uint64_t frames_per_tick(int rate, int tempo);

// Called with the position after the chunk of `chunk` frames that ends at
// frame `end`. True with *pass when a pass of a row began inside that
// chunk.
bool row_tracker_observe(RowTracker& tracker, uint64_t end, uint64_t chunk, const ModulePosition& position,
                         const S3mScan& scan, RowPass* pass);
