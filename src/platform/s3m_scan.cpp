#include "platform/s3m_scan.h"

#include <algorithm>

namespace {

constexpr size_t header_size = 0x60;
constexpr size_t instrument_size = 0x50;
constexpr uint8_t pan_table_present = 0xFC;
constexpr uint8_t effect_jump = 2;        // B
constexpr uint8_t effect_break = 3;       // C
constexpr uint8_t effect_special = 19;    // S
constexpr uint8_t pack_note_instrument = 0x20;
constexpr uint8_t pack_volume = 0x40;
constexpr uint8_t pack_effect = 0x80;

// Little-endian fields read byte by byte; callers check the bounds first.
uint32_t read16(const uint8_t* data, size_t at)
{
    return static_cast<uint32_t>(data[at] | data[at + 1] << 8);
}

uint32_t read32(const uint8_t* data, size_t at)
{
    return read16(data, at) | read16(data, at + 2) << 16;
}

// Whether [at, at + length) lies inside the file.
bool inside(size_t size, uint64_t at, uint64_t length)
{
    return at <= size && length <= size - at;
}

bool truncated(std::string* error, const std::string& what)
{
    *error = "truncated: " + what + " runs past the end of the file";
    return false;
}

bool check_instrument(const uint8_t* data, size_t size, size_t index, size_t at, std::string* error)
{
    std::string what = "instrument " + std::to_string(index + 1);
    if (!inside(size, at, instrument_size))
        return truncated(error, what);
    if (data[at] != 1)  // only PCM samples carry data
        return true;
    uint64_t data_at = (static_cast<uint64_t>(data[at + 0x0D]) << 16 | read16(data, at + 0x0E)) * 16;
    uint64_t length = read32(data, at + 0x10);
    uint8_t flags = data[at + 0x1F];
    uint64_t bytes = length * ((flags & 4) ? 2 : 1) * ((flags & 2) ? 2 : 1);
    if (!inside(size, data_at, bytes))
        return truncated(error, "the sample data of " + what);
    return true;
}

void note_effect(S3mRowInfo& row, uint8_t channel, uint8_t effect, uint8_t info, size_t effect_at,
                 std::vector<size_t>& sync_offsets)
{
    if (effect == s3m_sync_effect) {
        row.sync.push_back({channel, info});
        sync_offsets.push_back(effect_at);
    } else if (effect == effect_jump || effect == effect_break) {
        row.may_repeat = true;
    } else if (effect == effect_special && (info >> 4) == 0xB && (info & 15) != 0) {
        row.may_repeat = true;
    } else if (effect == effect_special && (info >> 4) == 0xE && row.pattern_delay == 0) {
        row.pattern_delay = info & 15;
    }
}

// Unpacks one pattern's 64 rows. The packed data must end within both its
// declared length and the file; *used_end is where it did end.
bool scan_pattern(const uint8_t* data, size_t size, size_t index, size_t at, S3mPatternInfo& rows,
                  std::vector<size_t>& sync_offsets, size_t* used_end, std::string* error)
{
    std::string what = "pattern " + std::to_string(index);
    if (!inside(size, at, 2))
        return truncated(error, what);
    size_t end = at + read16(data, at);
    if (end > size)
        return truncated(error, what);
    size_t p = at + 2;
    for (int row = 0; row < s3m_pattern_rows; ++row) {
        // Each cell: a byte saying what follows, 0 ending the row.
        while (true) {
            if (p >= end) {
                *error = "damaged: " + what + " ends before its 64 rows";
                return false;
            }
            uint8_t what_follows = data[p++];
            if (what_follows == 0)
                break;
            size_t cell_bytes = ((what_follows & pack_note_instrument) ? 2 : 0) +
                                ((what_follows & pack_volume) ? 1 : 0) + ((what_follows & pack_effect) ? 2 : 0);
            if (cell_bytes > end - p) {
                *error = "damaged: " + what + " ends inside a cell";
                return false;
            }
            if (what_follows & pack_effect) {
                size_t effect_at = p + cell_bytes - 2;
                note_effect(rows[row], static_cast<uint8_t>(what_follows & 31), data[effect_at], data[effect_at + 1],
                            effect_at, sync_offsets);
            }
            p += cell_bytes;
        }
        // Cells are normally stored in channel order, but nothing forces a
        // writer to; the commands are reported in channel order.
        std::stable_sort(rows[row].sync.begin(), rows[row].sync.end(),
                         [](const S3mSyncCommand& a, const S3mSyncCommand& b) { return a.channel < b.channel; });
    }
    *used_end = p;
    return true;
}

// Bytes [start, end) of the file that something is read from.
struct Span {
    size_t start = 0;
    size_t end = 0;
    size_t pattern = 0;  // for patterns, their number
};

bool spans_meet(const Span& a, const Span& b)
{
    return a.start < b.end && b.start < a.end;
}

// Blanking writes into the patterns' bytes only, so it changes nothing
// else the scan reads as long as no pattern shares a byte with the
// header's tables, an instrument's header or another pattern. Patterns
// that share all their bytes (one stored pattern played under two
// numbers) read the same whatever is blanked, and are allowed.
bool check_pattern_overlaps(std::vector<Span> patterns, std::vector<Span> structures, std::string* error)
{
    auto by_start = [](const Span& a, const Span& b) { return a.start < b.start || (a.start == b.start && a.end < b.end); };
    std::sort(patterns.begin(), patterns.end(), by_start);
    std::sort(structures.begin(), structures.end(), by_start);
    for (size_t i = 1; i < patterns.size(); ++i) {
        const Span& a = patterns[i - 1];
        const Span& b = patterns[i];
        bool same = a.start == b.start && a.end == b.end;
        if (!same && spans_meet(a, b)) {
            *error = "damaged: patterns " + std::to_string(std::min(a.pattern, b.pattern)) + " and " +
                     std::to_string(std::max(a.pattern, b.pattern)) + " overlap";
            return false;
        }
        // Sorted and not overlapping: each ends before the next starts, so
        // comparing neighbours is enough.
    }
    // The structures may overlap one another; what matters is whether a
    // pattern meets any of them. Merged into disjoint runs first.
    std::vector<Span> runs;
    for (const Span& s : structures) {
        if (!runs.empty() && s.start <= runs.back().end)
            runs.back().end = std::max(runs.back().end, s.end);
        else
            runs.push_back(s);
    }
    for (const Span& p : patterns) {
        // The last run starting before the pattern ends.
        auto after = std::lower_bound(runs.begin(), runs.end(), p.end,
                                      [](const Span& run, size_t end) { return run.start < end; });
        if (after != runs.begin() && spans_meet(*(after - 1), p)) {
            *error = "damaged: pattern " + std::to_string(p.pattern) +
                     " overlaps the header's tables or an instrument's header";
            return false;
        }
    }
    return true;
}

// W commands in the patterns that the order list plays: every order up to
// the first end marker (255), skip markers (254) and numbers of patterns
// the file does not have left out. Jumps are not followed, so a command
// counted here may still never be reached.
int count_played_sync(const S3mScan& scan)
{
    std::vector<bool> played(scan.patterns.size(), false);
    for (uint8_t order : scan.orders) {
        if (order == 255)
            break;
        if (order < played.size())
            played[order] = true;
    }
    int count = 0;
    for (size_t p = 0; p < scan.patterns.size(); ++p) {
        if (!played[p])
            continue;
        for (const S3mRowInfo& row : scan.patterns[p])
            count += static_cast<int>(row.sync.size());
    }
    return count;
}

}  // namespace

bool scan_s3m(const uint8_t* data, size_t size, S3mScan* scan, std::vector<uint8_t>* blanked,
              std::string* error)
{
    *scan = S3mScan();
    if (size < header_size || data[0x2C] != 'S' || data[0x2D] != 'C' || data[0x2E] != 'R' || data[0x2F] != 'M' ||
        data[0x1D] != 16) {
        *error = "not an S3M module";
        return false;
    }
    size_t order_count = read16(data, 0x20);
    size_t instrument_count = read16(data, 0x22);
    size_t pattern_count = read16(data, 0x24);
    size_t tables = order_count + 2 * instrument_count + 2 * pattern_count +
                    (data[0x35] == pan_table_present ? 32 : 0);
    if (!inside(size, header_size, tables))
        return truncated(error, "the order list and pointer tables");
    scan->orders.assign(data + header_size, data + header_size + order_count);

    std::vector<Span> structures = {{0, header_size + tables, 0}};
    size_t instrument_pointers = header_size + order_count;
    for (size_t i = 0; i < instrument_count; ++i) {
        size_t at = read16(data, instrument_pointers + 2 * i) * size_t{16};
        if (at != 0 && !check_instrument(data, size, i, at, error))
            return false;
        if (at != 0)
            structures.push_back({at, at + instrument_size, 0});
    }

    std::vector<size_t> sync_offsets;
    std::vector<Span> pattern_spans;
    scan->patterns.resize(std::min(pattern_count, s3m_playable_patterns));
    size_t pattern_pointers = instrument_pointers + 2 * instrument_count;
    for (size_t p = 0; p < pattern_count; ++p) {
        size_t at = read16(data, pattern_pointers + 2 * p) * size_t{16};
        // Pointer 0: an empty pattern with no data in the file.
        if (at == 0)
            continue;
        size_t used_end = 0;
        S3mPatternInfo unplayable;
        S3mPatternInfo& rows = p < scan->patterns.size() ? scan->patterns[p] : unplayable;
        if (!scan_pattern(data, size, p, at, rows, sync_offsets, &used_end, error))
            return false;
        pattern_spans.push_back({at, used_end, p});
    }
    if (!check_pattern_overlaps(std::move(pattern_spans), std::move(structures), error))
        return false;
    scan->sync_count = static_cast<int>(sync_offsets.size());
    scan->played_sync_count = count_played_sync(*scan);

    if (blanked) {
        blanked->assign(data, data + size);
        for (size_t at : sync_offsets) {
            (*blanked)[at] = 0;
            (*blanked)[at + 1] = 0;
        }
    }
    return true;
}

bool s3m_same_layout(const S3mScan& a, const S3mScan& b)
{
    if (a.orders != b.orders || a.patterns.size() != b.patterns.size())
        return false;
    for (size_t p = 0; p < a.patterns.size(); ++p) {
        for (int row = 0; row < s3m_pattern_rows; ++row) {
            const S3mRowInfo& x = a.patterns[p][static_cast<size_t>(row)];
            const S3mRowInfo& y = b.patterns[p][static_cast<size_t>(row)];
            if (x.may_repeat != y.may_repeat || x.pattern_delay != y.pattern_delay)
                return false;
        }
    }
    return true;
}
