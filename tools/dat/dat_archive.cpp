// Reading an archive's directory for the tool.
#include "dat_archive.h"

#include "dat_lint.h"
#include "platform/file_bytes.h"
#include "writers/archive_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unordered_map>

namespace {

// Only the name is folded. The suffix is compared as given, so callers must pass it in folded
// form.
bool ends_with_folded(const std::string& name, const char* suffix)
{
    std::string a = fold_archive_name(name);
    size_t n = std::strlen(suffix);
    return a.size() >= n && a.compare(a.size() - n, n, suffix) == 0;
}

// Judges an entry by its first three bytes. A shorter span, or a failed seek or read, gives other
// instead of an error, so one bad entry does not keep the archive from opening. It moves the file
// position, so each reader here seeks before it reads.
EntryKind kind_of(FILE* file, uint32_t offset, uint64_t length)
{
    std::vector<uint8_t> head(3, 0);
    if (length < 3 || fseeko(file, offset, SEEK_SET) != 0 || std::fread(head.data(), 1, 3, file) != 3)
        return EntryKind::other;
    return kind_of_bytes(head);
}

}  // namespace

// Adds the prefix and the newline itself, so callers' messages carry neither.
void dat_error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::fputs("brovanel-dat: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
}

// Entries are appended, so the archive passed in must be a fresh one. After success the caller
// holds the open file and must pass it to close_dat_archive; after a failure no file is left open.
bool open_dat_archive(const std::string& path, DatArchive* archive)
{
    archive->path = path;
    std::error_code status_error;
    // With the error_code form a missing path does not throw but counts as no folder, and the open
    // below then reports it.
    if (std::filesystem::is_directory(path, status_error)) {
        dat_error("%s: is a folder, not an asset archive", path.c_str());
        return false;
    }
    std::string error;
    archive->file = open_regular_file(path, archive_max_file_bytes, &error);
    if (!archive->file) {
        dat_error("%s: cannot open: %s", path.c_str(), error.c_str());
        return false;
    }
    archive->index = archive_index_of(archive->file);
    if (!archive->index->fits()) {
        dat_error("%s: not an asset archive: its directory does not fit the file of %lld bytes", path.c_str(),
                  archive->index->file_size);
        close_dat_archive(archive);
        return false;
    }
    const std::vector<ArchiveEntry>& raw = archive->index->entries;
    archive->data_end = archive->index->data_end;

    const std::vector<uint32_t>& offsets = archive->index->offsets;
    std::unordered_map<std::string, int> first_of_name;
    for (size_t i = 0; i < raw.size(); ++i) {
        DatEntry entry;
        entry.index = static_cast<int>(i);
        entry.name = raw[i].name;
        entry.offset = raw[i].offset;
        // An offset equal to data_end is not outside: that entry is merely empty.
        entry.outside = raw[i].offset > archive->data_end;
        // The span runs to the next larger offset, or to the directory.
        auto next = std::upper_bound(offsets.begin(), offsets.end(), raw[i].offset);
        // The search skips offsets equal to the entry's own, so entries that share data get the
        // same span instead of an empty one. With offsets 100, 100 and 250 and data_end 400, all
        // three entries are 150 bytes long.
        long long end = next != offsets.end() ? std::min<long long>(*next, archive->data_end) : archive->data_end;
        // An entry at or past data_end has an end no larger than its offset. Without this test the
        // negative difference would become a huge unsigned length.
        entry.length = end > raw[i].offset ? static_cast<uint64_t>(end - raw[i].offset) : 0;
        entry.kind = kind_of(archive->file, entry.offset, entry.length);
        // The first entry of each folded name is the one the lookup finds.
        auto first = first_of_name.emplace(fold_archive_name(entry.name), entry.index);
        // A failed emplace returns the element already there, so a third duplicate also points to
        // the first entry, not to the second.
        if (!first.second)
            entry.shadowed_by = first.first->second;
        archive->entries.push_back(entry);
    }
    return true;
}

// Clearing the pointer makes a second call do nothing. The entries and the index stay, so names
// can still be looked up, but data can no longer be read.
void close_dat_archive(DatArchive* archive)
{
    if (archive->file)
        std::fclose(archive->file);
    archive->file = nullptr;
}

bool read_dat_entry(DatArchive* archive, const DatEntry& entry, std::vector<uint8_t>* bytes)
{
    bytes->assign(entry.length, 0);
    if (entry.length == 0)
        return true;
    if (fseeko(archive->file, entry.offset, SEEK_SET) != 0 ||
        std::fread(bytes->data(), 1, bytes->size(), archive->file) != bytes->size()) {
        dat_error("%s: \"%s\": cannot read %llu bytes at offset %u", archive->path.c_str(),
                  printable_name(entry.name).c_str(), static_cast<unsigned long long>(entry.length), entry.offset);
        return false;
    }
    return true;
}

std::vector<uint8_t> read_dat_head(const DatArchive& archive, uint64_t offset, size_t most)
{
    std::vector<uint8_t> bytes;
    if (static_cast<long long>(offset) >= archive.data_end)
        return bytes;
    // The test above has ruled out an offset past data_end, so this cannot wrap. With data_end
    // 1000, offset 900 and most 512, 100 bytes are read.
    uint64_t left = static_cast<uint64_t>(archive.data_end) - offset;
    bytes.resize(static_cast<size_t>(std::min<uint64_t>(most, left)));
    if (fseeko(archive.file, static_cast<off_t>(offset), SEEK_SET) != 0)
        bytes.clear();
    else
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), archive.file));
    return bytes;
}

DatSpan span_of(const DatEntry& entry)
{
    DatSpan span;
    span.offset = entry.offset;
    span.length = entry.length;
    // PCX must be tested first, because is_picture_entry accepts PCX entries too and would label
    // them gif.
    if (is_pcx_entry(entry))
        span.decoder = EntryKind::pcx;
    else if (is_picture_entry(entry))
        span.decoder = EntryKind::gif;
    else if (entry.kind == EntryKind::y3d)
        span.decoder = EntryKind::y3d;
    return span;
}

const DatEntry* find_dat_entry(const DatArchive& archive, const std::string& name)
{
    // A name with a zero byte in it is no name the directory can hold.
    if (!archive.index || name.find('\0') != std::string::npos)
        return nullptr;
    // The index found also serves for entries, because open_dat_archive adds one entry per
    // directory record in the same order.
    int found = find_in_archive_index(*archive.index, name.c_str());
    return found < 0 ? nullptr : &archive.entries[static_cast<size_t>(found)];
}

const char* entry_kind_name(EntryKind kind)
{
    switch (kind) {
    case EntryKind::gif:
        return "GIF";
    case EntryKind::pcx:
        return "PCX";
    case EntryKind::y3d:
        return "Y3D";
    case EntryKind::other:
        break;
    }
    return "other";
}

// Content outranks the name: the suffix counts only when the first bytes were not recognised, so a
// GIF named .pcx is not taken for a PCX.
bool is_pcx_entry(const DatEntry& entry)
{
    return entry.kind == EntryKind::pcx || (entry.kind == EntryKind::other && ends_with_folded(entry.name, ".pcx"));
}

bool is_picture_entry(const DatEntry& entry)
{
    return entry.kind == EntryKind::gif || is_pcx_entry(entry) ||
           (entry.kind == EntryKind::other && ends_with_folded(entry.name, ".gif"));
}

std::string printable_name(const std::string& name)
{
    std::string out;
    for (char c : name) {
        // Plain char may be signed; as unsigned, byte 0xE9 prints as \xE9 and not as a
        // sign-extended value. The backslash is escaped too, as \x5C, so a printed \x always
        // starts an escape.
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte <= 0x7E && byte != '\\') {
            out += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        }
    }
    return out;
}
