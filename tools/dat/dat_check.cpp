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
#include "dat_budget.h"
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
        d.view = {d.picture.width, d.picture.height, d.picture.pixels(), d.picture.pixel_count,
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
        // One of the show's entries larger than the show uses is judged by
        // nothing (its check has failed): it is not decoded and kept.
        const ShowAsset* show = find_show_asset(name);
        int width = 0, height = 0;
        if (show && declared_picture_size(archive_, *entry, &width, &height) &&
            int64_t{width} * height > show->max_pixels)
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

// What an object file's check decodes: its textures, each at most the
// size of a texture.
int64_t object_charge(const DatArchive& archive, const std::string& name)
{
    std::vector<std::string> textures;
    read_object_texture_names(archive.path.c_str(), name.c_str(), &textures);
    clear_load_failure();
    return static_cast<int64_t>(textures.size()) * texture_size * texture_size;
}

// An entry the show reads: the show's own check, charged what it decodes
// (a picture what it declares, up to the most the show uses; the object's
// textures twice, once as the object loads them and once each whole).
// False with the budget's reason when the budget stops the run.
bool check_as_the_show(const DatArchive& archive, const DatEntry& entry, const ShowAsset& show, std::string* text)
{
    int64_t charge = show.format == AssetFormat::object ? 2 * object_charge(archive, entry.name)
                                                        : picture_charge(archive, entry, show.max_pixels);
    if (!charge_pixels(charge, "checking " + archive.path + ": \"" + printable_name(entry.name) + "\"")) {
        *text = "stopped by the run's budget of pixels";
        return false;
    }
    std::string error;
    if (check_show_entry(archive.path, show, text, &error))
        return true;
    *text = error;
    return false;
}

// The outcome of decoding one span, for every entry that shares it.
struct SpanResult {
    int first = 0;           // the entry that was decoded
    std::string first_name;
    bool ok = false;
    int width = 0;
    int height = 0;
    int64_t pixels = 0;
    std::string text;        // "GIF 8x8", "Y3D, ...", or the reason it failed
};
using SpanResults = std::map<DatSpan, SpanResult>;

// The text of a span's outcome for `entry`: the reason names the entry
// itself, and says whose decoding it was when another's.
std::string text_for(const DatArchive& archive, const DatEntry& entry, const SpanResult& result)
{
    if (result.first == entry.index)
        return result.text;
    std::string text = result.text;
    std::string prefix = archive.path + ": \"" + result.first_name + "\": ";
    if (text.compare(0, prefix.size(), prefix) == 0)
        text = archive.path + ": \"" + entry.name + "\": " + text.substr(prefix.size());
    return text + " (the same data as entry " + std::to_string(result.first) + ", decoded once)";
}

// An object file the show does not read: loaded whole, textures included,
// once for all the entries of its span.
bool check_object(const DatArchive& archive, const DatEntry& entry, SpanResults* results, std::string* text)
{
    auto known = results->find(span_of(entry));
    if (known != results->end()) {
        *text = text_for(archive, entry, known->second);
        return known->second.ok;
    }
    if (!charge_pixels(object_charge(archive, entry.name),
                       "loading the textures of " + archive.path + ": \"" + printable_name(entry.name) + "\"")) {
        *text = "stopped by the run's budget of pixels";
        return false;
    }
    SpanResult result;
    result.first = entry.index;
    result.first_name = entry.name;
    auto object = std::make_unique<Object3D>();
    clear_load_failure();
    result.ok = load_object_from(archive.path.c_str(), entry.name.c_str(), object.get());
    if (result.ok) {
        result.text = "Y3D, " + std::to_string(object->texture_count) + " textures, " +
                      std::to_string(object->mesh_count) + " meshes";
        free_object(object.get());
    } else {
        result.text = load_failure();
    }
    *text = result.text;
    results->emplace(span_of(entry), result);
    return result.ok;
}

// Any other picture, decoded once for all the entries of its span; one of
// the object's textures is also held to the size of a texture.
bool check_picture(const DatArchive& archive, const DatEntry& entry, bool texture, SpanResults* results,
                   std::string* text)
{
    auto known = results->find(span_of(entry));
    if (known == results->end()) {
        SpanResult result;
        result.first = entry.index;
        result.first_name = entry.name;
        DatPicture picture;
        result.ok = decode_dat_picture(archive, entry, &picture, &result.text);
        if (budget_stopped()) {
            *text = result.text;
            return false;
        }
        if (result.ok) {
            result.width = picture.width;
            result.height = picture.height;
            result.pixels = static_cast<int64_t>(picture.pixel_count);
            result.text = std::string(is_pcx_entry(entry) ? "PCX " : "GIF ") + std::to_string(picture.width) + "x" +
                          std::to_string(picture.height);
        }
        known = results->emplace(span_of(entry), result).first;
    }
    const SpanResult& result = known->second;
    *text = text_for(archive, entry, result);
    if (!result.ok || !texture)
        return result.ok;
    std::string fault = asset_size_fault(object_texture_asset, result.width, result.height, result.pixels);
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
    if (text.find(picture_subset_remedy) != std::string::npos)
        return;
    // Its first bytes within its own span are all the judgement reads.
    std::vector<uint8_t> bytes =
        read_dat_head(*archive, entry.offset, static_cast<size_t>(std::min<uint64_t>(entry.length, picture_subset_head_bytes)));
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
    SpanResults results;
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
        bool ok = show ? check_as_the_show(archive, entry, *show, &text)
                       : object ? check_object(archive, entry, &results, &text)
                                : check_picture(archive, entry, texture, &results, &text);
        if (budget_stopped())
            break;
        report(name, ok, text);
        ++(object ? counts.objects : counts.pictures);
        if (!ok)
            ++(object ? counts.object_failures : counts.picture_failures);
        if (show || texture)
            judge(entry, show ? *show : object_texture_asset, ok, &pictures, &counts);
        if (!object)
            subset_details(&archive, entry, name, text, &counts);
        if (budget_stopped())
            break;
    }
    if (budget_stopped()) {
        close_dat_archive(&archive);
        return budget_exit_status;
    }
    int missing = report_missing_show_entries(archive);
    close_dat_archive(&archive);
    std::printf("%d pictures checked, %d failed\n", counts.pictures, counts.picture_failures);
    if (counts.objects > 0)
        std::printf("%d object files checked, %d failed\n", counts.objects, counts.object_failures);
    if (missing > 0)
        std::printf("%d of the show's %zu entries %s not in the archive\n", missing, show_assets().size(),
                    missing == 1 ? "is" : "are");
    if (counts.warnings > 0)
        std::printf("%d warning%s: what the show will show badly or not at all (warnings do not fail the "
                    "check)\n",
                    counts.warnings, counts.warnings == 1 ? "" : "s");
    return counts.picture_failures + counts.object_failures + missing == 0 ? 0 : 1;
}
