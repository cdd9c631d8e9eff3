// The archive look-up and the asset reader on an arbitrary archive file.
// The sorted index must find what the directory, read entry by entry from
// the end of the file as the format defines it, says: the lowest index
// whose name matches without regard to the case of A..Z.
#include <cstdio>
#include <cstring>
#include <vector>

#include "data/archive.h"

namespace {

int fold(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

bool same_name(const uint8_t* stored, const std::string& wanted)
{
    for (size_t i = 0; i < 14; ++i) {
        int a = i < 13 ? fold(stored[i]) : 0;
        int b = i < wanted.size() ? fold(static_cast<unsigned char>(wanted[i])) : 0;
        if (a != b)
            return false;
        if (a == 0)
            return true;
    }
    return false;
}

// Entry i lies 23 + 21 x i bytes before the end; entries are tried while
// they lie inside the file.
bool reference_find(const std::vector<uint8_t>& bytes, const std::string& name, uint32_t* offset)
{
    if (bytes.size() < 2)
        return false;
    unsigned count = bytes[bytes.size() - 2] | bytes[bytes.size() - 1] << 8;
    for (unsigned i = 0; i < count; ++i) {
        size_t back = 23 + 21 * static_cast<size_t>(i);
        if (back > bytes.size())
            return false;
        const uint8_t* entry = bytes.data() + bytes.size() - back;
        if (same_name(entry, name)) {
            *offset = static_cast<uint32_t>(entry[17] | entry[18] << 8 | entry[19] << 16) |
                      static_cast<uint32_t>(entry[20]) << 24;
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
    if (!file)
        return 0;
    // Names of the show, a 13-character one, and the first, a middle and
    // the last stored name in their own and in the other case.
    std::vector<ArchiveEntry> entries;
    read_archive_directory(file, &entries);
    std::vector<std::string> names = {"logo1.GIF", "Vorn.Y3D", "ABCDEFGHIJKLM", ""};
    for (size_t i : {size_t{0}, entries.size() / 2, entries.size() - 1}) {
        if (i < entries.size()) {
            std::string name = entries[i].name;
            names.push_back(name);
            for (char& c : name)
                c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
            names.push_back(name);
        }
    }
    for (const std::string& name : names) {
        uint32_t offset = 0, expected = 0;
        bool found = find_archive_entry_checked(name.c_str(), file, &offset);
        bool should = reference_find(bytes, name, &expected);
        if (found != should || (found && offset != expected))
            __builtin_trap();
        if (find_archive_entry(name.c_str(), file) != offset)
            __builtin_trap();
        AssetReader reader;
        if (open_asset_in_file(file, "fuzz.dat", name.c_str(), &reader)) {
            if (!found)
                __builtin_trap();
            uint8_t buffer[300];
            while (read_asset_bytes(&reader, buffer, sizeof buffer)) {
            }
            close_asset(&reader);
        }
    }
    std::fclose(file);
    return 0;
}
