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

// The largest module file read. The format's own pointers reach further
// (sample data at 24-bit paragraph addresses), but Scream Tracker holds at
// most 99 samples of 64000 bytes and 100 patterns, some 7 MiB in all.
constexpr uint64_t s3m_max_file_bytes = uint64_t{64} << 20;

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

// An order is a byte, and 254 and 255 are markers: patterns 0 to 253 are
// the only ones a song can play.
constexpr size_t s3m_playable_patterns = 254;

struct S3mScan {
    std::vector<uint8_t> orders;           // as stored, markers included
    // The patterns of the file that an order can name (at most
    // s3m_playable_patterns): the header's count drives no larger an
    // allocation. Later ones are still checked, and their W blanked.
    std::vector<S3mPatternInfo> patterns;
    int sync_count = 0;                    // W commands in all patterns
    // W commands in the patterns the order list names before its end
    // marker: 0 means the module can give no cue.
    int played_sync_count = 0;
};

// Scans `size` bytes. On success fills *scan and, when given, *blanked
// with a copy of the file whose W commands have effect and info 0. False
// with a reason ("not an S3M module", "truncated: ...", "damaged: ...")
// otherwise; a file whose patterns share bytes with one another or with
// the header's tables or an instrument's header is refused, so that the
// blanked copy holds the same structure as the file.
bool scan_s3m(const uint8_t* data, size_t size, S3mScan* scan, std::vector<uint8_t>* blanked,
              std::string* error);

// Whether two scans found the same layout: the same order list and the
// same patterns, row by row the same jumps, breaks, loops and delays. The
// W commands are not compared (a blanked copy has none).
bool s3m_same_layout(const S3mScan& a, const S3mScan& b);
