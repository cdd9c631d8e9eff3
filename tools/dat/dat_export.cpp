// export ARCHIVE NAME OUT.png: one picture's decoded indices and palette as
// an 8-bit paletted PNG.
#include <cstdio>

#include "dat_archive.h"
#include "dat_budget.h"
#include "dat_commands.h"
#include "dat_picture.h"
#include "png_file.h"

// Looks the name up in the archive, decodes that entry into memory and writes the result as a PNG,
// giving up at the first step that fails. The archive is needed only up to the decoding, and each
// return before that closes it. A run stopped by its budget ends with budget_exit_status, other
// failures past the argument check with 1.
int run_export(const Arguments& args)
{
    if (args.size() != 3)
        return usage_error("export", "expects ARCHIVE NAME OUT.png");
    DatArchive archive;
    if (!open_dat_archive(args[0], &archive))
        return 1;
    const DatEntry* found = find_dat_entry(archive, args[1]);
    if (!found) {
        dat_error("%s: \"%s\": not in the archive", args[0].c_str(), printable_name(args[1]).c_str());
        close_dat_archive(&archive);
        return 1;
    }
    if (!is_picture_entry(*found)) {
        dat_error("%s: \"%s\": not a GIF or PCX picture (%s)", args[0].c_str(), printable_name(found->name).c_str(),
                  entry_kind_name(found->kind));
        close_dat_archive(&archive);
        return 1;
    }
    DatPicture picture;
    std::string reason;
    bool decoded = decode_dat_picture(archive, *found, &picture, &reason);
    // Closed before the outcome is looked at, so none of the returns below has to do it.
    close_dat_archive(&archive);
    // Asked before `decoded`, so that a budget stop keeps its own exit status and is not reported
    // as a bad picture.
    if (budget_stopped())
        return budget_exit_status;
    if (!decoded) {
        dat_error("%s", reason.c_str());
        return 1;
    }
    // Decoding can succeed with a side of 0; that is refused here, before the output is written.
    if (picture.width == 0 || picture.height == 0) {
        dat_error("%s: \"%s\": the picture is empty (%dx%d)", args[0].c_str(), printable_name(found->name).c_str(),
                  picture.width, picture.height);
        return 1;
    }
    std::vector<uint8_t> palette = palette_to_8_bits(picture.palette);
    std::string error;
    if (!write_indexed_png(args[2], picture.width, picture.height, picture.pixels(), palette.data(), &error)) {
        if (budget_stopped())
            return budget_exit_status;
        dat_error("%s: %s", args[2].c_str(), error.c_str());
        return 1;
    }
    std::printf("%s: %dx%d\n", args[2].c_str(), picture.width, picture.height);
    return 0;
}
