// list ARCHIVE: the directory in index order.
#include <cstdio>

#include "dat_archive.h"
#include "dat_commands.h"
#include "core/format_text.h"

// Opens the archive, prints one row for each directory entry with notes on unusual ones, then a
// line of totals, and closes the archive.
int run_list(const Arguments& args)
{
    if (args.size() != 1)
        return usage_error("list", "expects exactly one ARCHIVE");
    DatArchive archive;
    if (!open_dat_archive(args[0], &archive))
        return 1;
    std::printf("%5s  %-13s  %10s  %10s  %s\n", "index", "name", "offset", "length", "kind");
    for (const DatEntry& e : archive.entries) {
        // Printed without a newline so that the notes below can follow on the same row.
        std::printf("%5d  %-13s  %10u  %10llu  %s", e.index, printable_name(e.name).c_str(), e.offset,
                    static_cast<unsigned long long>(e.length), entry_kind_name(e.kind));
        if (e.outside)
            std::printf("  (offset past the data)");
        // Index 0 is a valid entry, so only a negative value means that nothing hides this one.
        if (e.shadowed_by >= 0)
            std::printf("  (hidden by entry %d)", e.shadowed_by);
        std::printf("\n");
    }
    std::printf("%s, %s of data\n", counted(archive.entries.size(), "entry", "entries").c_str(),
                counted(static_cast<unsigned long long>(archive.data_end), "byte", "bytes").c_str());
    close_dat_archive(&archive);
    return 0;
}
