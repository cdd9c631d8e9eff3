// What the tool needs to know about an archive: its directory, each entry's
// span of data, and what kind of file each entry holds.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "data/archive.h"

enum class EntryKind { gif, pcx, y3d, other };

struct DatEntry {
    int index = 0;
    std::string name;         // as stored, up to 13 bytes
    uint32_t offset = 0;
    uint64_t length = 0;      // up to the next entry's offset or the directory
    EntryKind kind = EntryKind::other;
    int shadowed_by = -1;     // a lower index with the same name, which the lookup finds instead
    bool outside = false;     // the offset lies past the data area
};

struct DatArchive {
    std::string path;
    FILE* file = nullptr;
    long long data_end = 0;
    std::vector<DatEntry> entries;
    std::shared_ptr<const ArchiveIndex> index;  // the look-up by name
};

// Opens and reads the directory; false with a message on stderr.
bool open_dat_archive(const std::string& path, DatArchive* archive);
void close_dat_archive(DatArchive* archive);

// The entry's bytes (its span); false with a message on stderr.
bool read_dat_entry(DatArchive* archive, const DatEntry& entry, std::vector<uint8_t>* bytes);

// Up to `most` bytes from `offset` on, never past the data area (a
// decoder's reads run on past its entry's span, up to the directory): as
// many as there are, none on a read error.
std::vector<uint8_t> read_dat_head(const DatArchive& archive, uint64_t offset, size_t most);

// The part of the archive an entry's bytes are, and the decoder that reads
// them: entries equal in these decode alike, so a run decodes them once.
struct DatSpan {
    uint32_t offset = 0;
    uint64_t length = 0;
    EntryKind decoder = EntryKind::other;  // gif, pcx or y3d; other for none
    bool operator<(const DatSpan& other) const
    {
        if (offset != other.offset)
            return offset < other.offset;
        if (length != other.length)
            return length < other.length;
        return decoder < other.decoder;
    }
};
DatSpan span_of(const DatEntry& entry);

// The entry the show's lookup finds for `name`: the first whose name
// matches without regard to the case of A..Z. None when there is none.
const DatEntry* find_dat_entry(const DatArchive& archive, const std::string& name);

const char* entry_kind_name(EntryKind kind);

// The entry is worth decoding as a picture: its content or its name says
// GIF or PCX.
bool is_picture_entry(const DatEntry& entry);
bool is_pcx_entry(const DatEntry& entry);

// A name as it may be printed: bytes outside printable ASCII as \xNN.
std::string printable_name(const std::string& name);

// Prints "brovanel-dat: <message>" on stderr.
void dat_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
