#include "music/row_tracker.h"

#include <algorithm>

namespace {

const S3mRowInfo* row_info(const S3mScan& scan, int pattern, int row)
{
    if (pattern < 0 || static_cast<size_t>(pattern) >= scan.patterns.size() || row < 0 || row >= s3m_pattern_rows)
        return nullptr;
    return &scan.patterns[static_cast<size_t>(pattern)][static_cast<size_t>(row)];
}

}  // namespace

uint64_t frames_per_tick(int rate, int tempo)
{
    // 2.5 / tempo seconds per tick, i.e. rate x 5 / (2 x tempo) frames,
    // truncated toward zero like the player's integer division.
    uint64_t t = static_cast<uint64_t>(std::max(tempo, 1));
    return std::max<uint64_t>(1, static_cast<uint64_t>(rate) * 5 / (2 * t));
}

bool row_tracker_observe(RowTracker& tracker, uint64_t end, uint64_t chunk, const ModulePosition& position,
                         const S3mScan& scan, RowPass* pass)
{
    // The chunk holds frames [first, end); a row seen at its end began at
    // one of them.
    uint64_t first = end - std::min(chunk, end);
    uint64_t predicted = tracker.start + tracker.length;
    bool same_row = tracker.started && position.order == tracker.order && position.row == tracker.row;
    uint64_t start = 0;
    if (!same_row) {
        // A new row starts where the last one was predicted to end; the
        // clamp keeps a wrong prediction inside the chunk that showed it.
        start = tracker.started ? std::clamp(predicted, first, end - 1) : first;
    } else {
        // Still the same row: a new pass only when the row can follow
        // itself and its predicted end lies in this chunk. Any other row
        // simply lasts longer than predicted.
        if (!tracker.may_repeat || predicted >= end)
            return false;
        start = std::max(predicted, first);
    }
    const S3mRowInfo* info = row_info(scan, position.pattern, position.row);
    uint64_t ticks = static_cast<uint64_t>(std::max(position.speed, 1)) * (1 + (info ? info->pattern_delay : 0));
    tracker.started = true;
    tracker.order = position.order;
    tracker.row = position.row;
    tracker.start = start;
    tracker.length = ticks * frames_per_tick(module_sample_rate, position.tempo);
    tracker.may_repeat = info && info->may_repeat;
    *pass = {start, position.order, position.pattern, position.row};
    return true;
}
