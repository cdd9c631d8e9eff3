// Writes asset archives: the members' data one after the other, then the
// directory of 21-byte entries in reverse order, then the entry count.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ArchiveMember {
    std::string name;           // at most 13 ASCII bytes
    std::vector<uint8_t> data;  // the whole asset file
};

// A name as the lookup compares it: A..Z folded to a..z, nothing else.
std::string fold_archive_name(const std::string& name);

// The archive's bytes; false with a reason for a bad name, a duplicate or
// too many entries.
bool encode_archive(const std::vector<ArchiveMember>& members, std::vector<uint8_t>* out, std::string* error);

// Writes the archive to `path` through a temporary file, so that a failure
// leaves nothing half-written behind.
bool write_archive(const std::string& path, const std::vector<ArchiveMember>& members, std::string* error);
