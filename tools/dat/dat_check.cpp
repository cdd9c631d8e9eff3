// check ARCHIVE: decodes every entry with the show's own decoders. The
// entries the show reads are checked exactly as the show checks them
// before its first frame (sizes included; the object file loaded whole);
// other pictures and object files are decoded on their own terms. Every
// picture the show reads, the object's textures included, is then judged
// by its entry's rule: how the show uses its palette and values (notes),
// and what of it will show badly (warnings, which do not fail the check).
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>

#include "core/failure.h"
#include "dat_archive.h"
#include "dat_commands.h"
#include "dat_lint.h"
#include "dat_picture.h"
#include "data/asset_advice.h"
#include "data/object_file.h"
#include "data/picture_subset.h"
#include "show/data_check.h"
#include "writers/archive_writer.h"

namespace {

struct CheckCounts {
    int pictures = 0;
    int picture_failures = 0;
    int objects = 0;
    int object_failures = 0;
    int warnings = 0;
};

void report(const std::string& name, bool ok, const std::string& text)
{
    std::printf("%s  %-13s  %s\n", ok ? "ok  " : "FAIL", name.c_str(), text.c_str());
}

// A line about the entry above: "note" or "warning".
void detail(const std::string& name, const char* kind, const std::string& text)
{
    std::printf("      %-13s  %s: %s\n", name.c_str(), kind, text.c_str());
}

// The pack's pictures decoded once each, for the rules that judge one
// entry by another (a photo by its backdrop, a window by its scenery).
class DecodedPictures {
public:
    explicit DecodedPictures(const DatArchive& archive) : archive_(archive) {}

    const PictureView* find(const std::string& name)
    {
        std::string key = fold_archive_name(name);
        auto known = cache_.find(key);
        if (known == cache_.end())
            known = cache_.emplace(key, decode(name)).first;
        if (!known->second)
            return nullptr;
        Decoded& d = *known->second;
        d.view = {d.picture.width, d.picture.height, d.picture.pixels.data(), d.picture.pixels.size(),
                  d.picture.palette.data()};
        return &d.view;
    }

private:
    struct Decoded {
        DatPicture picture;
        PictureView view;
    };

    std::optional<Decoded> decode(const std::string& name) const
    {
        const DatEntry* entry = find_dat_entry(archive_, name);
        if (!entry || entry->outside || !is_picture_entry(*entry))
            return std::nullopt;
        Decoded d;
        std::string reason;
        if (!decode_dat_picture(archive_, *entry, &d.picture, &reason) || d.picture.palette.size() < 768)
            return std::nullopt;
        return d;
    }

    const DatArchive& archive_;
    std::map<std::string, std::optional<Decoded>> cache_;
};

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

// Any other picture; one of the object's textures is also held to the
// size of a texture.
bool check_picture(const DatArchive& archive, const DatEntry& entry, bool texture, std::string* text)
{
    DatPicture picture;
    if (!decode_dat_picture(archive, entry, &picture, text))
        return false;
    *text = std::string(is_pcx_entry(entry) ? "PCX " : "GIF ") + std::to_string(picture.width) + "x" +
            std::to_string(picture.height);
    if (!texture)
        return true;
    std::string fault = asset_size_fault(object_texture_asset, picture.width, picture.height,
                                         static_cast<int64_t>(picture.pixels.size()));
    if (fault.empty())
        return true;
    *text = archive.path + ": \"" + entry.name + "\": " + fault + " (a texture of " + object_file_asset.name + ")";
    return false;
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

// The textures the archive's object file names, folded; none without one.
std::vector<std::string> object_textures(const DatArchive& archive)
{
    std::vector<std::string> names;
    if (find_dat_entry(archive, object_file_asset.name))
        read_object_texture_names(archive.path.c_str(), object_file_asset.name, &names);
    clear_load_failure();
    for (std::string& name : names)
        name = fold_archive_name(name);
    return names;
}

// What the rule says of how the show uses the picture, and the warnings
// its pixels earn.
void judge(const DatEntry& entry, const ShowAsset& rule, bool decoded, DecodedPictures* pictures,
           CheckCounts* counts)
{
    std::string name = printable_name(entry.name);
    std::string note = palette_note(rule);
    if (!note.empty())
        detail(name, "note", note);
    if (rule.palette == PaletteRule::ramp || rule.palette == PaletteRule::values || rule.palette == PaletteRule::shape)
        detail(name, "note", std::string("its values: ") + rule.values);
    if (!decoded || rule.format == AssetFormat::object)
        return;
    const PictureView* picture = pictures->find(entry.name);
    if (!picture)
        return;
    auto other = [pictures](const std::string& wanted) { return pictures->find(wanted); };
    for (const std::string& warning : asset_warnings(rule, *picture, other)) {
        detail(name, "warning", warning);
        ++counts->warnings;
    }
}

// The ways the file leaves the subset the show's decoders read, unless a
// refusal above has said so already.
void subset_details(DatArchive* archive, const DatEntry& entry, const std::string& name, const std::string& text,
                    CheckCounts* counts)
{
    std::vector<uint8_t> bytes;
    if (text.find(picture_subset_remedy) != std::string::npos || !read_dat_entry(archive, entry, &bytes))
        return;
    std::vector<std::string> departures = subset_warnings(bytes);
    for (const std::string& departure : departures) {
        detail(name, "warning", departure);
        ++counts->warnings;
    }
    if (!departures.empty())
        detail(name, "note", picture_subset_remedy);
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
    DecodedPictures pictures(archive);
    std::vector<std::string> textures = object_textures(archive);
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
        bool texture = !show && std::find(textures.begin(), textures.end(), fold_archive_name(entry.name)) !=
                                    textures.end();
        bool object = show ? show->format == AssetFormat::object : entry.kind == EntryKind::y3d;
        if (!object && !is_picture_entry(entry))
            continue;
        std::string text;
        bool ok = show ? check_as_the_show(archive, *show, &text)
                       : object ? check_object(archive, entry, &text)
                                : check_picture(archive, entry, texture, &text);
        report(name, ok, text);
        ++(object ? counts.objects : counts.pictures);
        if (!ok)
            ++(object ? counts.object_failures : counts.picture_failures);
        if (show || texture)
            judge(entry, show ? *show : object_texture_asset, ok, &pictures, &counts);
        if (!object)
            subset_details(&archive, entry, name, text, &counts);
    }
    int missing = report_missing_show_entries(archive);
    close_dat_archive(&archive);
    std::printf("%d pictures checked, %d failed\n", counts.pictures, counts.picture_failures);
    if (counts.objects > 0)
        std::printf("%d object files checked, %d failed\n", counts.objects, counts.object_failures);
    if (missing > 0)
        std::printf("%d of the show's %zu entries are not in the archive\n", missing, show_assets().size());
    if (counts.warnings > 0)
        std::printf("%d warning%s: what the show will show badly or not at all (warnings do not fail the "
                    "check)\n",
                    counts.warnings, counts.warnings == 1 ? "" : "s");
    return counts.picture_failures + counts.object_failures + missing == 0 ? 0 : 1;
}
