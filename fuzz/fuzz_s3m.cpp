// The S3M scanner on arbitrary bytes, then the row tracker fed with the
// scan and with player positions drawn from the input, in range or not.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "music/row_tracker.h"
#include "music/s3m_scan.h"

namespace {

// Positions as a player could report them, and nonsense ones: negative or
// too large orders, patterns and rows, speeds and tempos out of range.
ModulePosition position_from(uint32_t r)
{
    ModulePosition p;
    p.order = static_cast<int>(r & 0xFF) - 8;
    p.pattern = static_cast<int>((r >> 8) & 0xFF) - 8;
    p.row = static_cast<int>((r >> 16) & 0x7F) - 8;
    p.speed = static_cast<int>((r >> 23) & 0x1F) - 1;
    p.tempo = static_cast<int>((r >> 2) & 0x1FF) - 4;
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    S3mScan scan;
    std::vector<uint8_t> blanked;
    std::string error;
    if (!scan_s3m(data, size, &scan, &blanked, &error)) {
        if (error.empty())
            std::abort();
        return 0;
    }
    // The player gets the blanked copy: it must hold the same layout and
    // no W.
    S3mScan rescan;
    if (blanked.size() != size || !scan_s3m(blanked.data(), blanked.size(), &rescan, nullptr, &error) ||
        !s3m_same_layout(scan, rescan) || rescan.sync_count != 0 || scan.played_sync_count > scan.sync_count)
        std::abort();

    RowTracker tracker;
    uint64_t end = 0;
    uint64_t last_start = 0;
    uint32_t state = static_cast<uint32_t>(size) * 2654435761u;
    for (size_t i = 0; i < 256; ++i) {
        state = state * 1664525u + 1013904223u + (i < size ? data[i] : 0);
        uint64_t chunk = 1 + (state >> 20) % 600;
        end += chunk;
        RowPass pass;
        if (row_tracker_observe(tracker, end, chunk, position_from(state), scan, &pass)) {
            // A pass begins inside the chunk that showed it, never before
            // the one before it.
            if (pass.start >= end || pass.start + chunk < end || pass.start < last_start)
                std::abort();
            last_start = pass.start;
        }
    }
    return 0;
}
