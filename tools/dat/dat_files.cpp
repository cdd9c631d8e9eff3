// Reading the files create and replace put into an archive.
#include "dat_files.h"

#include "dat_archive.h"
#include "dat_lint.h"
#include "data/picture_subset.h"
#include "platform/file_bytes.h"

namespace {

// Entries start at 32-bit offsets, so a member larger than that could not
// be followed by another.
constexpr uint64_t archive_member_max_bytes = 0xFFFFFFFFu;

}  // namespace

std::string base_name(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool read_member_file(const std::string& path, std::vector<uint8_t>* bytes)
{
    std::string error;
    if (read_file_bytes(path, archive_member_max_bytes, bytes, &error))
        return true;
    if (error == "read error")
        dat_error("%s: cannot read", path.c_str());
    else
        dat_error("%s: cannot open: %s", path.c_str(), error.c_str());
    return false;
}

void warn_of_subset(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::vector<std::string> departures = subset_warnings(bytes);
    for (const std::string& departure : departures)
        dat_error("warning: %s: %s", path.c_str(), departure.c_str());
    if (!departures.empty())
        dat_error("note: %s", picture_subset_remedy);
}
