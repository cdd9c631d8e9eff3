// The pack brovanel-pack starts from, read whole, and the pack it writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert.h"
#include "data/show_assets.h"

struct PackEntry {
    std::string name;  // as stored
    std::vector<uint8_t> bytes;
};

struct SourcePack {
    std::string folder;
    std::vector<PackEntry> entries;  // in the archive's order
    std::vector<uint8_t> module;
    std::vector<std::string> notes;  // entries left out (hidden by one of the same name)
};

// Reads FOLDER/BROVANEL.DAT and FOLDER/BROVANEL.S3M, or, when `folder` is
// empty, those of the pack the show would play (its own search). False
// with the fault.
bool read_source_pack(const std::string& folder, SourcePack* pack, std::string* error);

// Decodes one entry's bytes with the show's decoders. False with the
// decoder's fault.
bool decode_entry(const std::string& name, AssetFormat format, const std::vector<uint8_t>& bytes,
                  IndexedPicture* picture, std::string* error);

// The texture names an object file's bytes hold (after its 5-byte header).
std::vector<std::string> object_texture_names(const std::vector<uint8_t>& bytes);

// The file's bytes as a GIF or PCX.
bool encode_entry(AssetFormat format, const IndexedPicture& picture, std::vector<uint8_t>* bytes,
                  std::string* error);

// Writes OUT/BROVANEL.DAT and OUT/BROVANEL.S3M: OUT made when missing,
// each file written to a temporary beside it and renamed over the old one
// only when both are written and `check` (given the two temporaries'
// paths) passes them; never through a symbolic link. False with the fault.
using PackFilesCheck = bool (*)(const std::string& archive_path, const std::string& module_path, void* context,
                                std::string* error);
bool write_pack_files(const std::string& out, const std::vector<uint8_t>& archive,
                      const std::vector<uint8_t>& module, PackFilesCheck check, void* context,
                      std::string* error);
