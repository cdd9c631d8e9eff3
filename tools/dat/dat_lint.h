// What kind of file an entry holds, and the ways a GIF or PCX file leaves
// the subset the show's decoders read (data/picture_subset.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dat_archive.h"

// The file's kind by its first bytes.
EntryKind kind_of_bytes(const std::vector<uint8_t>& bytes);

// One sentence per departure from the subset; none for a file in it.
std::vector<std::string> subset_warnings(const std::vector<uint8_t>& bytes);
