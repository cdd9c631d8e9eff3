// check ARCHIVE: decodes every entry with the show's own decoders. The
// entries the show reads are checked exactly as the show checks them
// before its first frame (sizes included; the object file loaded whole);
// other pictures and object files are decoded on their own terms.
#include <cstdio>
#include <memory>

#include "core/failure.h"
#include "dat_archive.h"
#include "dat_commands.h"
#include "dat_lint.h"
#include "dat_picture.h"
#include "data/object_file.h"
#include "show/data_check.h"

namespace {

struct CheckCounts {
    int pictures = 0;
    int picture_failures = 0;
    int objects = 0;
    int object_failures = 0;
};

void report(const std::string& name, bool ok, const std::string& text)
{
    std::printf("%s  %-13s  %s\n", ok ? "ok  " : "FAIL", name.c_str(), text.c_str());
}

// An entry the show reads: the show's own check.
bool check_as_the_show(const DatArchive& archive, const ShowAsset& show, std::string* text)
{
    std::string error;
    if (check_show_entry(archive.path, show, text, &error))
        return true;
    *text = error;
    return false;
}

// An object file the show does not read: loaded whole, textures included.
bool check_object(const DatArchive& archive, const DatEntry& entry, std::string* text)
{
    auto object = std::make_unique<Object3D>();
    clear_load_failure();
    if (!load_object_from(archive.path.c_str(), entry.name.c_str(), object.get())) {
        *text = load_failure();
        return false;
    }
    *text = "Y3D, " + std::to_string(object->texture_count) + " textures, " + std::to_string(object->mesh_count) +
            " meshes";
    free_object(object.get());
    return true;
}

bool check_picture(const DatArchive& archive, const DatEntry& entry, std::string* text)
{
    DatPicture picture;
    if (!decode_dat_picture(archive, entry, &picture, text))
        return false;
    *text = std::string(is_pcx_entry(entry) ? "PCX " : "GIF ") + std::to_string(picture.width) + "x" +
            std::to_string(picture.height);
    return true;
}

// The show's entries this archive lacks, when it holds any of them (an
// archive with none of them is not meant for the show).
int report_missing_show_entries(const DatArchive& archive)
{
    std::vector<std::string> missing;
    for (const ShowAsset& show : show_assets()) {
        if (!find_dat_entry(archive, show.name))
            missing.push_back(show.name);
    }
    if (missing.size() == show_assets().size()) {
        std::printf("note: none of the show's entries is in this archive\n");
        return 0;
    }
    for (const std::string& name : missing)
        report(name, false, "not in the archive, and the show reads it");
    return static_cast<int>(missing.size());
}

}  // namespace

int run_check(const Arguments& args)
{
    if (args.size() != 1)
        return usage_error("check", "expects exactly one ARCHIVE");
    DatArchive archive;
    if (!open_dat_archive(args[0], &archive))
        return 1;
    CheckCounts counts;
    for (const DatEntry& entry : archive.entries) {
        std::string name = printable_name(entry.name);
        if (entry.shadowed_by >= 0) {
            std::printf("skip  %-13s  hidden by entry %d of the same name\n", name.c_str(), entry.shadowed_by);
            continue;
        }
        if (entry.outside) {
            report(name, false, "offset " + std::to_string(entry.offset) + " lies past the archive's data");
            ++counts.picture_failures;
            continue;
        }
        const ShowAsset* show = find_show_asset(entry.name);
        bool object = show ? show->format == AssetFormat::object : entry.kind == EntryKind::y3d;
        if (!object && !is_picture_entry(entry))
            continue;
        std::string text;
        bool ok = show ? check_as_the_show(archive, *show, &text)
                       : object ? check_object(archive, entry, &text) : check_picture(archive, entry, &text);
        report(name, ok, text);
        ++(object ? counts.objects : counts.pictures);
        if (!ok)
            ++(object ? counts.object_failures : counts.picture_failures);
        std::vector<uint8_t> bytes;
        if (!object && read_dat_entry(&archive, entry, &bytes)) {
            for (const std::string& warning : subset_warnings(bytes))
                std::printf("      %-13s  note: %s\n", "", warning.c_str());
        }
    }
    int missing = report_missing_show_entries(archive);
    close_dat_archive(&archive);
    std::printf("%d pictures checked, %d failed\n", counts.pictures, counts.picture_failures);
    if (counts.objects > 0)
        std::printf("%d object files checked, %d failed\n", counts.objects, counts.object_failures);
    if (missing > 0)
        std::printf("%d of the show's %zu entries are not in the archive\n", missing, show_assets().size());
    return counts.picture_failures + counts.object_failures + missing == 0 ? 0 : 1;
}
