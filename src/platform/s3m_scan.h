// Reads an S3M module's header, order list and packed patterns, finds its
// synchronisation commands (effect W) and makes a copy of the file in which
// they are blanked, so that the player cannot take them for an effect of
// its own. Also checks that everything the file points at lies inside it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint8_t s3m_sync_effect = 23;  // 'W'

struct S3mSyncCommand {
    uint8_t channel = 0;  // 0-based
    uint8_t value = 0;    // the command's info byte
};

struct S3mRowInfo {
    std::vector<S3mSyncCommand> sync;  // in channel order
    // The row holds a jump (B), a break (C) or the end of a pattern loop
    // (SBx, x > 0): only such a row can be played again straight after
    // itself.
    bool may_repeat = false;
    // SEx: the row lasts 1 + x times its ticks (the first such command).
    uint8_t pattern_delay = 0;
};

constexpr int s3m_pattern_rows = 64;
using S3mPatternInfo = std::array<S3mRowInfo, s3m_pattern_rows>;

struct S3mScan {
    std::vector<uint8_t> orders;           // as stored, markers included
    std::vector<S3mPatternInfo> patterns;  // every pattern of the file
    int sync_count = 0;                    // W commands in all patterns
};

// Scans `size` bytes. On success fills *scan and, when given, *blanked
// with a copy of the file whose W commands have effect and info 0. False
// with a reason ("not an S3M module", "truncated: ...") otherwise.
bool scan_s3m(const uint8_t* data, size_t size, S3mScan* scan, std::vector<uint8_t>* blanked,
              std::string* error);
