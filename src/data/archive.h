// The asset archive "BROVANEL.DAT": the assets' data one after the other,
// then a directory of 21-byte entries stored from the end of the file
// backwards, then a 16-bit entry count. All numbers little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// One directory entry as stored: 13 name bytes padded with zeros (a
// 13-character name has no terminator), a 32-bit field nobody reads (our
// writer stores the entry's length there) and the data offset.
constexpr int archive_name_size = 13;
constexpr int archive_entry_size = 21;

// The largest archive opened: data offsets are 32 bits, so the data area
// ends within 4 GiB, followed by at most 65535 directory entries and the
// count.
constexpr uint64_t archive_max_file_bytes = (uint64_t{1} << 32) + 65535 * uint64_t{archive_entry_size} + 2;

struct ArchiveEntry {
    char name[archive_name_size + 1] = {};  // always zero-terminated
    uint32_t skipped = 0;
    uint32_t offset = 0;
};

// The directory read whole, once, with its names sorted (folded) for the
// look-ups: a look-up costs a binary search whatever the entry count.
struct ArchiveIndex {
    long long file_size = -1;            // -1: not a readable file
    uint16_t count = 0;                  // as the last two bytes say
    long long data_end = 0;              // where the directory begins (at least 0)
    std::vector<ArchiveEntry> entries;   // index order: those that lie inside the file
    std::vector<uint32_t> by_name;       // entry indices by folded name, then index
    std::vector<uint32_t> offsets;       // every entry's offset, ascending

    // The count and the whole directory lie inside the file.
    bool fits() const { return file_size >= 2 && entries.size() == count; }
};

// Reads the directory of `archive` with one seek and one read, and sorts
// its names. A count larger than the file can hold keeps the entries that
// lie in it (from the end of the file backwards, as the look-up reads them).
void read_archive_index(FILE* archive, ArchiveIndex* index);

// The index of the archive open as `archive`. Each call reads the
// directory's bytes (one seek, one read); they are parsed and sorted only
// when they differ from the last archive's, so the loaders, which open the
// archive afresh for every asset, look entries up by binary search.
std::shared_ptr<const ArchiveIndex> archive_index_of(FILE* archive);

// The lowest index whose name matches `name` without regard to the case of
// A..Z, or -1.
int find_in_archive_index(const ArchiveIndex& index, const char* name);

// The offset of the first entry (lowest index) whose name matches without
// regard to the case of A..Z, or 0 when none does. 0 is also the offset of
// an archive's first entry: loaders use find_archive_entry_checked. Moves
// the file position.
uint32_t find_archive_entry(const char* name, FILE* archive);

// As find_archive_entry, but tells "not found" (false) from "found at
// offset 0" (true, *offset = 0).
bool find_archive_entry_checked(const char* name, FILE* archive, uint32_t* offset);

// The whole directory in index order, for the tools. False when the count
// or an entry lies outside the file.
bool read_archive_directory(FILE* archive, std::vector<ArchiveEntry>* entries);

// Whether the file can be an asset archive at all: its count and its
// directory fit in the file, and every entry's offset lies inside the data
// area. False with what is wrong in *what ("not an asset archive: its
// directory does not fit the file of 100 bytes"). Moves the file position.
bool check_archive_directory(FILE* archive, std::string* what);

// Only the first part of that: the count and the directory fit the file.
bool archive_directory_fits(FILE* archive, std::string* what);

// Where the data of the entry at `offset` ends: the next larger offset of
// any entry, or the start of the directory. Entries carry no length the
// loaders use, so this is the only bound on an entry's own bytes.
long long archive_entry_end(FILE* archive, uint32_t offset);
long long archive_index_entry_end(const ArchiveIndex& index, uint32_t offset);

// Size of an open file in bytes, or -1.
long long archive_file_size(FILE* archive);

// Where the data area ends and the directory begins (file size - 2 - 21 x
// count, at least 0): no asset's data runs on past it.
long long archive_data_end(FILE* archive);

// ---------------------------------------------------------------------------
// Reading one asset, for the loaders (GIF, PCX, the object file). Each load
// opens the archive, finds its entry, reads from the entry's offset onwards
// for as long as its own format says, and closes the archive again. Reads
// stop where the data area ends (the directory begins) and say so; an entry
// in the middle runs on into the next one, as entries carry no length the
// loaders use. Every failure is recorded with set_load_failure naming the
// archive, the entry and what was wrong.

struct AssetReader {
    FILE* archive = nullptr;
    bool owns_archive = false;  // false when the caller passed an open file
    std::string archive_path;   // for messages
    std::string name;           // the entry, for messages
    uint32_t offset = 0;        // the entry's data offset in the archive
    long long data_end = 0;     // the directory's position: reads stop there
    long long position = 0;     // the file position, kept here to spare ftell
};

// Opens data_file_path("BROVANEL.DAT") and positions the reader at the
// entry. False (reason recorded, nothing left open) when the archive cannot
// be opened or holds no such entry.
bool open_asset(const char* name, AssetReader* reader);

// The same for an archive at any path (the tools).
bool open_asset_in(const char* archive_path, const char* name, AssetReader* reader);

// The same over a file the caller opened and keeps (tests, fuzzers);
// close_asset leaves that file open.
bool open_asset_in_file(FILE* archive, const char* archive_path, const char* name, AssetReader* reader);

// The same with the file's index at hand (the tools, which read every
// entry of an archive they keep open).
bool open_asset_indexed(FILE* archive, const char* archive_path, const ArchiveIndex& index, const char* name,
                        AssetReader* reader);

// Reads `size` bytes; false when the file ends first (the bytes that were
// there are stored, the rest zeroed).
bool read_asset_bytes(AssetReader* reader, void* buffer, size_t size);

// Reads up to `size` bytes; returns how many there were.
size_t read_asset_some(AssetReader* reader, void* buffer, size_t size);

// Bytes from the current position to the end of the data area.
long long asset_bytes_left(const AssetReader* reader);

// Moves to `position` bytes past the entry's offset.
bool seek_asset(AssetReader* reader, uint32_t position);

void close_asset(AssetReader* reader);

// set_load_failure("<archive>: \"<name>\": <what>").
void asset_failure(const AssetReader* reader, const char* format, ...) __attribute__((format(printf, 2, 3)));
