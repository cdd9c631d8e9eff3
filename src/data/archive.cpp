// Looking an entry up in the asset archive's directory.
#include "data/archive.h"

#include <algorithm>
#include <mutex>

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

// Folded byte-by-byte order up to the first zero: <0, 0 or >0.
int compare_folded(const char* a, const char* b)
{
    for (size_t i = 0;; ++i) {
        int x = fold_ascii(static_cast<unsigned char>(a[i]));
        int y = fold_ascii(static_cast<unsigned char>(b[i]));
        if (x != y || x == 0)
            return x - y;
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
// the count, so the entries that lie in the file are the first ones.
ArchiveEntry entry_from(const uint8_t* bytes)
{
    ArchiveEntry entry;
    for (int i = 0; i < archive_name_size; ++i)
        entry.name[i] = static_cast<char>(bytes[i]);
    entry.name[archive_name_size] = '\0';
    entry.skipped = little_endian_32(bytes + 13);
    entry.offset = little_endian_32(bytes + 17);
    return entry;
}

// The directory's bytes as stored, with the file size and count that
// place them: the index cache is keyed by these.
struct RawDirectory {
    long long file_size = -1;
    uint16_t count = 0;
    std::vector<uint8_t> bytes;  // the entries that lie in the file, as stored
};

// One seek and one read.
RawDirectory read_raw_directory(FILE* archive)
{
    RawDirectory raw;
    raw.file_size = archive_file_size(archive);
    if (raw.file_size < 2)
        return raw;
    raw.count = read_entry_count(archive);
    long long room = (raw.file_size - 2) / archive_entry_size;
    size_t present = static_cast<size_t>(std::min<long long>(raw.count, room));
    raw.bytes.resize(present * archive_entry_size);
    long long start = raw.file_size - 2 - static_cast<long long>(raw.bytes.size());
    if (!raw.bytes.empty() && (fseeko(archive, static_cast<off_t>(start), SEEK_SET) != 0 ||
                               std::fread(raw.bytes.data(), 1, raw.bytes.size(), archive) != raw.bytes.size()))
        raw.bytes.clear();  // a read error: no entries
    return raw;
}

void index_raw_directory(const RawDirectory& raw, ArchiveIndex* index)
{
    *index = ArchiveIndex{};
    index->file_size = raw.file_size;
    index->count = raw.count;
    if (raw.file_size < 2)
        return;
    index->data_end = std::max<long long>(0, raw.file_size - 2 - static_cast<long long>(archive_entry_size) * raw.count);
    // Stored backwards: the lowest address holds the last entry present.
    size_t present = raw.bytes.size() / archive_entry_size;
    index->entries.reserve(present);
    for (size_t i = 0; i < present; ++i)
        index->entries.push_back(entry_from(raw.bytes.data() + (present - 1 - i) * archive_entry_size));

    index->by_name.resize(present);
    index->offsets.resize(present);
    for (size_t i = 0; i < present; ++i) {
        index->by_name[i] = static_cast<uint32_t>(i);
        index->offsets[i] = index->entries[i].offset;
    }
    const std::vector<ArchiveEntry>& entries = index->entries;
    std::sort(index->by_name.begin(), index->by_name.end(), [&entries](uint32_t a, uint32_t b) {
        int order = compare_folded(entries[a].name, entries[b].name);
        return order != 0 ? order < 0 : a < b;
    });
    std::sort(index->offsets.begin(), index->offsets.end());
}

// The last archive indexed (the show and the tools read one archive), and
// the directory bytes it was made from.
struct IndexCache {
    std::mutex lock;
    RawDirectory raw;
    std::shared_ptr<const ArchiveIndex> index;
};

IndexCache& index_cache()
{
    static IndexCache cache;
    return cache;
}

}  // namespace

void read_archive_index(FILE* archive, ArchiveIndex* index)
{
    index_raw_directory(read_raw_directory(archive), index);
}

std::shared_ptr<const ArchiveIndex> archive_index_of(FILE* archive)
{
    RawDirectory raw = read_raw_directory(archive);
    IndexCache& cache = index_cache();
    std::lock_guard<std::mutex> hold(cache.lock);
    if (!cache.index || cache.raw.file_size != raw.file_size || cache.raw.count != raw.count ||
        cache.raw.bytes != raw.bytes) {
        auto fresh = std::make_shared<ArchiveIndex>();
        index_raw_directory(raw, fresh.get());
        cache.index = fresh;
        cache.raw = std::move(raw);
    }
    return cache.index;
}

int find_in_archive_index(const ArchiveIndex& index, const char* name)
{
    // The first of the equal names in (name, index) order is the lowest index.
    auto at = std::lower_bound(index.by_name.begin(), index.by_name.end(), name,
                               [&index](uint32_t entry, const char* wanted) {
                                   return compare_folded(index.entries[entry].name, wanted) < 0;
                               });
    if (at == index.by_name.end() || compare_folded(index.entries[*at].name, name) != 0)
        return -1;
    return static_cast<int>(*at);
}

bool find_archive_entry_checked(const char* name, FILE* archive, uint32_t* offset)
{
    *offset = 0;
    std::shared_ptr<const ArchiveIndex> index = archive_index_of(archive);
    int found = find_in_archive_index(*index, name);
    if (found < 0)
        return false;
    *offset = index->entries[static_cast<size_t>(found)].offset;
    return true;
}

uint32_t find_archive_entry(const char* name, FILE* archive)
{
    uint32_t offset = 0;
    find_archive_entry_checked(name, archive, &offset);
    return offset;
}

bool read_archive_directory(FILE* archive, std::vector<ArchiveEntry>* entries)
{
    std::shared_ptr<const ArchiveIndex> index = archive_index_of(archive);
    *entries = index->entries;
    return index->fits();
}

bool archive_directory_fits(FILE* archive, std::string* what)
{
    std::shared_ptr<const ArchiveIndex> index = archive_index_of(archive);
    if (index->file_size < 0) {
        *what = "cannot be read as a file";
        return false;
    }
    if (!index->fits()) {
        char text[160];
        std::snprintf(text, sizeof text, "not an asset archive: its directory does not fit the file of %lld bytes",
                      index->file_size);
        *what = text;
        return false;
    }
    return true;
}

bool check_archive_directory(FILE* archive, std::string* what)
{
    if (!archive_directory_fits(archive, what))
        return false;
    std::shared_ptr<const ArchiveIndex> index = archive_index_of(archive);
    for (size_t i = 0; i < index->entries.size(); ++i) {
        if (index->entries[i].offset > index->data_end) {
            char text[200];
            std::snprintf(text, sizeof text,
                          "not an asset archive: entry %zu of its directory points past the data area of the file of "
                          "%lld bytes",
                          i, index->file_size);
            *what = text;
            return false;
        }
    }
    return true;
}

long long archive_index_entry_end(const ArchiveIndex& index, uint32_t offset)
{
    if (!index.fits())
        return index.data_end;
    auto next = std::upper_bound(index.offsets.begin(), index.offsets.end(), offset);
    if (next == index.offsets.end() || *next >= index.data_end)
        return index.data_end;
    return *next;
}

long long archive_entry_end(FILE* archive, uint32_t offset)
{
    return archive_index_entry_end(*archive_index_of(archive), offset);
}

long long archive_data_end(FILE* archive)
{
    return archive_index_of(archive)->data_end;
}

long long archive_file_size(FILE* archive)
{
    if (fseeko(archive, 0, SEEK_END) != 0)
        return -1;
    return ftello(archive);
}
