// create ARCHIVE FILE...: an archive of the files, named by their base
// names, written whole or not at all.
#include <cstdio>

#include "dat_archive.h"
#include "dat_commands.h"
#include "dat_files.h"
#include "writers/archive_writer.h"
#include "core/format_text.h"

int run_create(const Arguments& args)
{
    if (args.size() < 2)
        return usage_error("create", "expects an ARCHIVE and at least one FILE");
    std::vector<ArchiveMember> members;
    for (size_t i = 1; i < args.size(); ++i) {
        ArchiveMember member;
        member.name = base_name(args[i]);
        if (!read_member_file(args[i], &member.data))
            return 1;
        warn_of_subset(args[i], member.data);
        members.push_back(std::move(member));
    }
    std::string error;
    if (!write_archive(args[0], members, &error)) {
        dat_error("%s: not created: %s", args[0].c_str(), error.c_str());
        return 1;
    }
    std::printf("%s: %s\n", args[0].c_str(), counted(members.size(), "entry", "entries").c_str());
    return 0;
}
