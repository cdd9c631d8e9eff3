// Looking an entry up in the asset archive's directory.
#include "data/archive.h"

namespace {

uint32_t little_endian_32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Only A..Z fold, whatever the locale: the names are compared as the C
// library's case-insensitive comparison does in the default locale.
int fold_ascii(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

bool names_match(const char* stored, const char* wanted)
{
    for (size_t i = 0;; ++i) {
        int a = fold_ascii(static_cast<unsigned char>(stored[i]));
        int b = fold_ascii(static_cast<unsigned char>(wanted[i]));
        if (a != b)
            return false;
        if (a == 0)
            return true;
    }
}

// The entry count, from the last two bytes; 0 for a file shorter than that.
uint16_t read_entry_count(FILE* archive)
{
    uint8_t count[2] = {};
    if (std::fseek(archive, -2, SEEK_END) != 0)
        return 0;
    if (std::fread(count, 1, 2, archive) != 2)
        return 0;
    return static_cast<uint16_t>(count[0] | count[1] << 8);
}

// Entry i lies 23 + 21 x i bytes before the end: entry 0 directly before
// the count. False when that is before the start of the file (a count
// larger than the file can hold), and so is every later entry.
bool read_entry(FILE* archive, uint16_t index, ArchiveEntry* entry)
{
    long back = 2 + archive_entry_size * (static_cast<long>(index) + 1);
    if (std::fseek(archive, -back, SEEK_END) != 0)
        return false;
    uint8_t bytes[archive_entry_size] = {};
    // All 21 bytes lie before the count, so a successful seek means they
    // are there; a read error leaves zeros.
    if (std::fread(bytes, 1, sizeof bytes, archive) != sizeof bytes)
        return false;
    for (int i = 0; i < archive_name_size; ++i)
        entry->name[i] = static_cast<char>(bytes[i]);
    entry->name[archive_name_size] = '\0';
    entry->skipped = little_endian_32(bytes + 13);
    entry->offset = little_endian_32(bytes + 17);
    return true;
}

}  // namespace

bool find_archive_entry_checked(const char* name, FILE* archive, uint32_t* offset)
{
    *offset = 0;
    uint16_t count = read_entry_count(archive);
    // One seek and one read per entry, from the end of the file backwards;
    // the lowest index wins among equal names.
    for (uint16_t i = 0; i < count; ++i) {
        ArchiveEntry entry;
        if (!read_entry(archive, i, &entry))
            return false;
        if (names_match(entry.name, name)) {
            *offset = entry.offset;
            return true;
        }
    }
    return false;
}

uint32_t find_archive_entry(const char* name, FILE* archive)
{
    uint32_t offset = 0;
    find_archive_entry_checked(name, archive, &offset);
    return offset;
}

bool read_archive_directory(FILE* archive, std::vector<ArchiveEntry>* entries)
{
    entries->clear();
    long long size = archive_file_size(archive);
    if (size < 2)
        return false;
    uint16_t count = read_entry_count(archive);
    for (uint16_t i = 0; i < count; ++i) {
        ArchiveEntry entry;
        if (!read_entry(archive, i, &entry))
            return false;
        entries->push_back(entry);
    }
    return true;
}

bool archive_directory_fits(FILE* archive, std::string* what)
{
    long long size = archive_file_size(archive);
    if (size < 0) {
        *what = "cannot be read as a file";
        return false;
    }
    uint16_t count = size >= 2 ? read_entry_count(archive) : 0;
    long long directory = 2 + static_cast<long long>(archive_entry_size) * count;
    if (size < 2 || directory > size) {
        char text[160];
        std::snprintf(text, sizeof text, "not an asset archive: its directory does not fit the file of %lld bytes",
                      size);
        *what = text;
        return false;
    }
    return true;
}

bool check_archive_directory(FILE* archive, std::string* what)
{
    if (!archive_directory_fits(archive, what))
        return false;
    long long size = archive_file_size(archive);
    uint16_t count = read_entry_count(archive);
    long long data_end = size - 2 - static_cast<long long>(archive_entry_size) * count;
    for (uint16_t i = 0; i < count; ++i) {
        ArchiveEntry entry;
        if (!read_entry(archive, i, &entry) || entry.offset > data_end) {
            char text[200];
            std::snprintf(text, sizeof text,
                          "not an asset archive: entry %u of its directory points past the data area of the file of "
                          "%lld bytes",
                          static_cast<unsigned>(i), size);
            *what = text;
            return false;
        }
    }
    return true;
}

long long archive_entry_end(FILE* archive, uint32_t offset)
{
    long long end = archive_data_end(archive);
    std::vector<ArchiveEntry> entries;
    if (!read_archive_directory(archive, &entries))
        return end;
    for (const ArchiveEntry& entry : entries) {
        if (entry.offset > offset && entry.offset < end)
            end = entry.offset;
    }
    return end;
}

long long archive_data_end(FILE* archive)
{
    long long size = archive_file_size(archive);
    if (size < 2)
        return 0;
    long long end = size - 2 - static_cast<long long>(archive_entry_size) * read_entry_count(archive);
    return end > 0 ? end : 0;
}

long long archive_file_size(FILE* archive)
{
    if (std::fseek(archive, 0, SEEK_END) != 0)
        return -1;
    return std::ftell(archive);
}
