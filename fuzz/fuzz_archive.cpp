// The archive lookup and the asset reader on an arbitrary archive file.
#include <cstdio>
#include <vector>

#include "data/archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
    if (!file)
        return 0;
    // Names of the show, a 13-character one, and the first stored name.
    std::vector<ArchiveEntry> entries;
    read_archive_directory(file, &entries);
    std::vector<std::string> names = {"logo1.GIF", "Vorn.Y3D", "ABCDEFGHIJKLM", ""};
    if (!entries.empty())
        names.push_back(entries.front().name);
    for (const std::string& name : names) {
        uint32_t offset = 0;
        bool found = find_archive_entry_checked(name.c_str(), file, &offset);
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
