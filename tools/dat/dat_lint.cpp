// The kind of an entry by its first bytes, and the subset checks.
#include "dat_lint.h"

#include <cstring>

#include "data/picture_subset.h"

EntryKind kind_of_bytes(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() < 3)
        return EntryKind::other;
    if (std::memcmp(bytes.data(), "GIF", 3) == 0)
        return EntryKind::gif;
    if (std::memcmp(bytes.data(), "Y3D", 3) == 0)
        return EntryKind::y3d;
    // Manufacturer 10 and run-length encoding; the version is for the
    // decoder to judge.
    if (bytes[0] == 10 && bytes[2] == 1)
        return EntryKind::pcx;
    return EntryKind::other;
}

std::vector<std::string> subset_warnings(const std::vector<uint8_t>& bytes)
{
    return picture_subset_departures(bytes.data(), bytes.size());
}
