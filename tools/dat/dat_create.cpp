// create ARCHIVE FILE...: an archive of the files, named by their base
// names, written whole or not at all.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/file_bytes.h"
#include "dat_archive.h"
#include "dat_commands.h"
#include "dat_lint.h"
#include "writers/archive_writer.h"

namespace {

// Entries start at 32-bit offsets, so a member larger than that could not
// be followed by another.
constexpr uint64_t archive_member_max_bytes = 0xFFFFFFFFu;

std::string base_name(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool read_whole_file(const std::string& path, std::vector<uint8_t>* bytes)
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

}  // namespace

int run_create(const Arguments& args)
{
    if (args.size() < 2)
        return usage_error("create", "expects an ARCHIVE and at least one FILE");
    std::vector<ArchiveMember> members;
    for (size_t i = 1; i < args.size(); ++i) {
        ArchiveMember member;
        member.name = base_name(args[i]);
        if (!read_whole_file(args[i], &member.data))
            return 1;
        for (const std::string& warning : subset_warnings(member.data))
            dat_error("warning: %s: %s", args[i].c_str(), warning.c_str());
        members.push_back(std::move(member));
    }
    std::string error;
    if (!write_archive(args[0], members, &error)) {
        dat_error("%s: not created: %s", args[0].c_str(), error.c_str());
        return 1;
    }
    std::printf("%s: %zu entries\n", args[0].c_str(), members.size());
    return 0;
}
