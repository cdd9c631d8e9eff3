// check ARCHIVE: decodes every picture entry with the show's decoders and
// reports each failure.
#include <cstdio>

#include "dat_archive.h"
#include "dat_commands.h"
#include "dat_lint.h"
#include "dat_picture.h"

int run_check(const Arguments& args)
{
    if (args.size() != 1)
        return usage_error("check", "expects exactly one ARCHIVE");
    DatArchive archive;
    if (!open_dat_archive(args[0], &archive))
        return 1;
    int failures = 0;
    int checked = 0;
    for (const DatEntry& entry : archive.entries) {
        std::string name = printable_name(entry.name);
        if (entry.shadowed_by >= 0) {
            std::printf("skip  %-13s  hidden by entry %d of the same name\n", name.c_str(), entry.shadowed_by);
            continue;
        }
        if (entry.outside) {
            std::printf("FAIL  %-13s  offset %u lies past the archive's data\n", name.c_str(), entry.offset);
            ++failures;
            continue;
        }
        if (!is_picture_entry(entry))
            continue;
        ++checked;
        DatPicture picture;
        std::string reason;
        if (decode_dat_picture(archive.path, entry, &picture, &reason)) {
            std::printf("ok    %-13s  %s %dx%d\n", name.c_str(), is_pcx_entry(entry) ? "PCX" : "GIF", picture.width,
                        picture.height);
        } else {
            std::printf("FAIL  %-13s  %s\n", name.c_str(), reason.c_str());
            ++failures;
        }
        std::vector<uint8_t> bytes;
        if (read_dat_entry(&archive, entry, &bytes)) {
            for (const std::string& warning : subset_warnings(bytes))
                std::printf("      %-13s  note: %s\n", "", warning.c_str());
        }
    }
    close_dat_archive(&archive);
    std::printf("%d pictures checked, %d failed\n", checked, failures);
    return failures == 0 ? 0 : 1;
}
