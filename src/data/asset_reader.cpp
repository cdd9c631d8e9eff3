// Opening one asset of the archive and reading it with end-of-file checks.
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/data_folder.h"
#include "core/failure.h"
#include "data/archive.h"

namespace {

// Looks the entry up and moves to its data. The checked lookup keeps a
// missing name from reading whatever lies at offset 0 (the first entry).
bool position_at_entry(AssetReader* reader, const ArchiveIndex* known_index = nullptr)
{
    // Holds shared ownership of a looked-up index until the function returns, since the raw
    // pointer below refers into it. It stays empty when the caller passes an index.
    std::shared_ptr<const ArchiveIndex> read_index;
    if (!known_index)
        read_index = archive_index_of(reader->archive);
    const ArchiveIndex* index = known_index ? known_index : read_index.get();
    int found = find_in_archive_index(*index, reader->name.c_str());
    if (found < 0) {
        // A file that is no archive at all is reported as that, not as a
        // missing entry.
        if (index->file_size < 0)
            set_load_failure("%s: cannot be read as a file", reader->archive_path.c_str());
        else if (!index->fits())
            set_load_failure("%s: not an asset archive: its directory does not fit the file of %lld bytes",
                             reader->archive_path.c_str(), index->file_size);
        else
            asset_failure(reader, "not in the archive");
        return false;
    }
    uint32_t offset = index->entries[static_cast<size_t>(found)].offset;
    // The bound is the end of the archive's data, not of this entry, so reads can run on into
    // whatever follows the entry.
    reader->data_end = index->data_end;
    // An offset equal to data_end passes; the reader then opens with zero bytes left.
    if (offset > reader->data_end) {
        asset_failure(reader, "offset %u lies past the archive's data (%lld bytes)", offset, reader->data_end);
        return false;
    }
    // Must be set before the seek, which adds it to the position it is given.
    reader->offset = offset;
    if (!seek_asset(reader, 0)) {
        asset_failure(reader, "cannot seek to offset %u", offset);
        return false;
    }
    return true;
}

// The reader on an archive the caller keeps open, at entry `name`; through
// `index` when the caller has one.
bool open_asset_on(FILE* archive, const char* archive_path, const ArchiveIndex* index, const char* name,
                   AssetReader* reader)
{
    reader->archive = archive;
    // Not owned, so the close_asset call on failure only drops the pointer and the caller's file
    // stays open.
    reader->owns_archive = false;
    reader->archive_path = archive_path;
    reader->name = name;
    reader->offset = 0;
    reader->data_end = 0;
    reader->position = 0;
    if (!position_at_entry(reader, index)) {
        close_asset(reader);
        return false;
    }
    return true;
}

}  // namespace

bool open_asset_in_file(FILE* archive, const char* archive_path, const char* name, AssetReader* reader)
{
    return open_asset_on(archive, archive_path, nullptr, name, reader);
}

bool open_asset_indexed(FILE* archive, const char* archive_path, const ArchiveIndex& index, const char* name,
                        AssetReader* reader)
{
    return open_asset_on(archive, archive_path, &index, name, reader);
}

bool open_asset_in(const char* archive_path, const char* name, AssetReader* reader)
{
    // Path and name are set before the first step that can fail, because asset_failure puts both
    // in its message.
    reader->archive_path = archive_path;
    reader->name = name;
    reader->offset = 0;
    reader->data_end = 0;
    reader->position = 0;
    std::error_code fs_error;
    // The error_code form does not throw; if the query itself fails it yields false and the open
    // below reports the problem.
    if (std::filesystem::is_directory(archive_path, fs_error)) {
        set_load_failure("%s: is a folder, not an asset archive", archive_path);
        return false;
    }
    std::string error;
    reader->archive = open_data_file(archive_path, archive_max_file_bytes, &error);
    if (!reader->archive) {
        asset_failure(reader, "cannot open: %s", error.c_str());
        return false;
    }
    reader->owns_archive = true;
    if (!position_at_entry(reader)) {
        close_asset(reader);
        return false;
    }
    return true;
}

bool open_asset(const char* name, AssetReader* reader)
{
    // The path string outlives the call even as a temporary, which lasts to the end of the full
    // expression.
    return open_asset_in(data_file_path(archive_file_name).c_str(), name, reader);
}

// Position counts from the start of the archive, like data_end: with data_end 1000 and position
// 990, 10 bytes are left. A position beyond the end gives 0, never a negative count.
long long asset_bytes_left(const AssetReader* reader)
{
    return reader->data_end > reader->position ? reader->data_end - reader->position : 0;
}

size_t read_asset_some(AssetReader* reader, void* buffer, size_t size)
{
    // The count is never negative, so the unsigned comparison below is exact. With 10 bytes left
    // and a size of 16, 10 are requested.
    long long left = asset_bytes_left(reader);
    size_t wanted = static_cast<unsigned long long>(left) < size ? static_cast<size_t>(left) : size;
    size_t got = wanted ? std::fread(buffer, 1, wanted, reader->archive) : 0;
    reader->position += static_cast<long long>(got);
    return got;
}

// All or nothing for the caller, yet the buffer is always defined: if 5 of 12 bytes arrive, bytes
// 5 to 11 become zero and the result is false. Decoders can therefore test a signature before
// checking completeness.
bool read_asset_bytes(AssetReader* reader, void* buffer, size_t size)
{
    size_t got = read_asset_some(reader, buffer, size);
    if (got == size)
        return true;
    std::memset(static_cast<uint8_t*>(buffer) + got, 0, size - got);
    return false;
}

// Takes a position relative to the entry but stores an absolute one. The target is not compared
// with data_end; after a seek beyond it, reads return 0 bytes.
bool seek_asset(AssetReader* reader, uint32_t position)
{
    // 64-bit sum: an entry near 4 GiB plus a header offset must not wrap.
    long long target = static_cast<long long>(reader->offset) + position;
    if (fseeko(reader->archive, static_cast<off_t>(target), SEEK_SET) != 0)
        return false;
    // Changed only after a successful seek.
    reader->position = target;
    return true;
}

void close_asset(AssetReader* reader)
{
    if (reader->archive && reader->owns_archive)
        std::fclose(reader->archive);
    // Clearing the pointer makes a second close harmless.
    reader->archive = nullptr;
    reader->owns_archive = false;
}

void asset_failure(const AssetReader* reader, const char* format, ...)
{
    // Longer messages are cut to 255 characters plus the terminator.
    char what[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(what, sizeof what, format, args);
    va_end(args);
    set_load_failure("%s: \"%s\": %s", reader->archive_path.c_str(), reader->name.c_str(), what);
}
