// Wraps fuzz input as the one entry of an in-memory archive, so that the
// decoders run exactly as the loaders call them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "data/archive.h"

// The input at offset 0, then a directory of one entry named `name`.
inline std::vector<uint8_t> archive_around(const uint8_t* data, size_t size, const char* name)
{
    std::vector<uint8_t> bytes(data, data + size);
    uint8_t entry[archive_entry_size] = {};
    std::memcpy(entry, name, std::strlen(name));
    uint32_t length = static_cast<uint32_t>(size);
    std::memcpy(entry + 13, &length, 4);  // little-endian hosts only, as the fuzzers run on
    bytes.insert(bytes.end(), entry, entry + sizeof entry);
    bytes.push_back(1);
    bytes.push_back(0);
    return bytes;
}

// Opens the entry over fmemopen; the caller decodes, then closes both.
inline FILE* open_fuzz_entry(std::vector<uint8_t>& archive, const char* name, AssetReader* reader)
{
    FILE* file = fmemopen(archive.data(), archive.size(), "rb");
    if (!file)
        return nullptr;
    if (!open_asset_in_file(file, "fuzz.dat", name, reader)) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}
