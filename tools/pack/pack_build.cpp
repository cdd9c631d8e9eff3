/*
 * Builds a new pack from an existing one by putting converted pictures, or files taken as they
 * are, in place of the entries they name. The run goes in a fixed order: match files to entries,
 * settle each entry's kind, decode and fit the pictures, convert palette owners, convert what
 * depends on them, then let pictures that were not given follow a changed palette. The state lives
 * in Work, where entries and given files refer to each other by index, and output_of hands later
 * steps whatever earlier ones made. The finished archive is checked from a temporary file, and the
 * module against that archive, before the pack takes its place; most steps report their own fault
 * and stop the run by returning false.
 */
#include "pack_build.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "convert.h"
#include "core/data_folder.h"
#include "core/format_text.h"
#include "data/object_file.h"
#include "entry_kinds.h"
#include "module_check.h"
#include "music/s3m_scan.h"
#include "pack_source.h"
#include "picture_input.h"
#include "platform/file_bytes.h"
#include "preview.h"
#include "show/data_check.h"
#include "writers/archive_writer.h"

namespace {

namespace fs = std::filesystem;

void fault(const std::string& text)
{
    // Report lines still buffered on stdout come out first, so the message lands after them when
    // both streams go to one terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "brovanel-pack: %s\n", text.c_str());
}

std::string folded(const std::string& name)
{
    return fold_archive_name(name);
}

// Cuts at the last dot, so "fot1.gif.png" gives "fot1.gif"; a name whose last dot is its first
// character is kept whole.
std::string stem_of(const std::string& name)
{
    size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Without the dot and folded, so that it can be compared with the lower-case literals below; ""
// when the name has no dot.
std::string extension_of(const std::string& name)
{
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? "" : folded(name.substr(dot + 1));
}

// The smallest number of edits from a to b (both folded).
size_t edit_distance(const std::string& a, const std::string& b)
{
    // One row of the usual table is enough: after round i, row[j] is the distance from the first i
    // characters of a to the first j of b. Row 0 is j insertions.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        // Keeps the previous round's row[j - 1], which the loop has overwritten by the time it is
        // needed. From "ab" to "b": round 1 leaves row {1, 1}; in round 2 the diagonal is 1 and
        // the letters match, so row[1] is min(2, 3, 1) = 1.
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

// A given file: a picture to convert, or a file taken as it is.
struct Given {
    std::string path;
    // Index into Work::entries.
    size_t entry = 0;
    bool picture = false;  // PNG or JPEG
    // The file as read. It is emptied once a picture is decoded; for a file taken as it is, these
    // bytes go into the new archive.
    std::vector<uint8_t> bytes;
    // Stays after fitting: its alpha and palette steer the conversion, and the title's thresholds
    // may be fitted from it a second time at another size.
    InputPicture input;
    LinearPicture fitted;
    std::string fit_what;
};

// An entry of the source pack and what becomes of it. `entry` holds the old bytes throughout;
// `current` is their decoded form, filled on first use by current_of; `picture` counts only once
// `made` is set.
struct OutEntry {
    PackEntry entry;
    bool has_kind = false;
    EntryKind kind;
    // Index into Work::given, or -1 when no file replaces the entry.
    int given = -1;
    bool current_read = false;
    bool current_ok = false;
    IndexedPicture current;
    bool made = false;
    IndexedPicture picture;
    std::vector<std::string> report;
};

// Everything one run shares. Both vectors stop growing before the conversions start, which is what
// lets the later steps hold references and pointers into them. `request` is a reference, so the
// caller's request must outlive this.
struct Work {
    const PackRequest& request;
    SourcePack source;
    std::vector<OutEntry> entries;
    std::vector<Given> given;
    ConvertOptions options;
    bool failed = false;
};

// Index of the first entry of that name in any case, or -1.
int find_entry(const Work& w, const std::string& name)
{
    for (size_t i = 0; i < w.entries.size(); ++i) {
        if (folded(w.entries[i].entry.name) == folded(name))
            return static_cast<int>(i);
    }
    return -1;
}

// Decodes the old bytes at most once; a failure is not tried again either, and callers that need a
// picture test empty(). The format comes from the entry's kind at the first call, so kinds must be
// final before anything asks for a picture.
const IndexedPicture& current_of(Work& w, OutEntry& e)
{
    if (!e.current_read) {
        e.current_read = true;
        std::string error;
        AssetFormat format = e.has_kind ? e.kind.format : AssetFormat::gif;
        e.current_ok = decode_entry(e.entry.name, format, e.entry.bytes, &e.current, &error);
    }
    (void)w;
    return e.current;
}

// The picture the new pack holds for the entry.
const IndexedPicture& output_of(Work& w, const std::string& name)
{
    // Gives the reference something to point at when the pack has no such entry; the caller then
    // sees an empty picture with an empty palette.
    static const IndexedPicture none;
    int i = find_entry(w, name);
    if (i < 0)
        return none;
    OutEntry& e = w.entries[static_cast<size_t>(i)];
    // The answer depends on when it is asked: the old picture until the entry is made, the new one
    // after. That is why palette owners are converted before the pictures that look up their
    // palette here.
    return e.made ? e.picture : current_of(w, e);
}

std::string entry_list(const Work& w)
{
    std::string text;
    for (const OutEntry& e : w.entries) {
        if (!text.empty())
            text += ", ";
        text += e.entry.name;
    }
    return text;
}

// Which entry each file replaces; false after a message for each that
// names none.
bool match_files(Work& w)
{
    // A bad file clears this and the loop goes on, so one run tells the faults of every file
    // given.
    bool ok = true;
    for (const std::string& path : w.request.files) {
        std::string base = fs::path(path).filename().string();
        std::string stem = folded(stem_of(base));
        std::string ext = extension_of(base);
        // fot1.png, and fot1.gif.png as brovanel-assets --png names it;
        // of two entries of one name (Vorn.GIF, Vorn.Y3D) the one a file of
        // this kind can replace.
        bool picture_file = ext == "png" || ext == "jpg" || ext == "jpeg";
        // The first entry of the name is taken, and a later one displaces it only if this kind of
        // file can replace it. With Vorn.GIF before Vorn.Y3D, vorn.png stays with the GIF, while
        // vorn.y3d first takes the GIF and then moves to the Y3D.
        int found = -1;
        for (size_t i = 0; i < w.entries.size(); ++i) {
            const std::string& name = w.entries[i].entry.name;
            // Either the stems agree (fot1.png and fot1.gif) or the file's stem is the entry's
            // full name (fot1.gif.png).
            if (folded(stem_of(name)) != stem && folded(name) != stem)
                continue;
            std::string entry_ext = extension_of(name);
            bool fits = picture_file ? entry_ext == "gif" || entry_ext == "pcx" : entry_ext == ext;
            if (found < 0 || fits)
                found = static_cast<int>(i);
        }
        if (found < 0) {
            std::string hint;
            if (ext == "s3m") {
                hint = "the module is given with --music " + path;
            } else {
                // Starting at 3 lets in names at most two edits away; among equally near ones the
                // first in the pack is named.
                size_t best = 3;
                std::string nearest;
                for (const OutEntry& e : w.entries) {
                    size_t d = edit_distance(stem, folded(stem_of(e.entry.name)));
                    if (d < best) {
                        best = d;
                        nearest = e.entry.name;
                    }
                }
                hint = nearest.empty() ? "the entries are " + entry_list(w)
                                       : "did you mean " + nearest + "? (brovanel-dat list shows every entry)";
            }
            fault(path + ": names no entry of the pack (a file replaces the entry of the same name, in any case, "
                         "whatever its extension); " + hint);
            ok = false;
            continue;
        }
        // An entry takes one file. The second is still read and checked so that its own faults are
        // told too, but with `ok` cleared the run ends before either is used.
        for (const Given& g : w.given) {
            if (g.entry == static_cast<size_t>(found)) {
                fault(path + ": " + g.path + " already replaces " + w.entries[static_cast<size_t>(found)].entry.name);
                ok = false;
            }
        }
        Given g;
        g.path = path;
        g.entry = static_cast<size_t>(found);
        std::string why;
        if (!read_file_bytes(path, max_input_file_bytes, &g.bytes, &why)) {
            fault(path + ": cannot read it: " + why);
            ok = false;
            continue;
        }
        OutEntry& e = w.entries[g.entry];
        const std::string& entry_ext = extension_of(e.entry.name);
        if (ext == "png" || ext == "jpg" || ext == "jpeg") {
            // Converting needs a kind that says how the scene shows the pixels, and an object file
            // is not a picture, so neither can be made from a PNG or JPEG.
            if (!e.has_kind || e.kind.format == AssetFormat::object) {
                fault(path + ": " + e.entry.name + " is not a picture the show reads, so it is given as it is");
                ok = false;
                continue;
            }
            g.picture = true;
        } else if (ext == entry_ext && (ext == "gif" || ext == "pcx" || ext == "y3d")) {
            g.picture = false;
        } else {
            fault(path + ": " + e.entry.name + " takes a PNG or JPEG picture" +
                  (entry_ext == "y3d" ? "" : std::string(", or a .") + entry_ext + " file as it is") +
                  (entry_ext == "y3d" ? " no: an object file, a .y3d file as it is" : ""));
            ok = false;
            continue;
        }
        // The index the push_back on the next line will give it, so the two lines must stay
        // together in this order.
        e.given = static_cast<int>(w.given.size());
        w.given.push_back(std::move(g));
    }
    return ok;
}

// The kinds, once the object file of the new pack is known.
void assign_kinds(Work& w)
{
    // Runs twice: first on the old object file, because matching needs to know which entries are
    // pictures, then again after matching, when a given object file may name other textures. Each
    // run overwrites the kinds wholesale.
    std::vector<std::string> textures;
    int object = find_entry(w, object_file_asset.name);
    if (object >= 0) {
        const OutEntry& e = w.entries[static_cast<size_t>(object)];
        textures = object_texture_names(e.given >= 0 ? w.given[static_cast<size_t>(e.given)].bytes : e.entry.bytes);
    }
    for (OutEntry& e : w.entries)
        e.has_kind = entry_kind_of(e.entry.name, textures, &e.kind);
}

// Decodes and fits every given picture; false after a message for each that fails.
bool read_pictures(Work& w)
{
    bool ok = true;
    for (Given& g : w.given) {
        if (!g.picture)
            continue;
        std::string error;
        if (!decode_input_picture(g.bytes, &g.input, &error)) {
            fault(g.path + ": " + error);
            ok = false;
            continue;
        }
        // The encoded file is no longer needed, since the archive gets the converted picture;
        // clear() alone would keep its memory allocated.
        g.bytes.clear();
        g.bytes.shrink_to_fit();
        // The size comes from the entry's kind, so this has to follow the second assign_kinds.
        fit_picture(g.input, w.entries[g.entry].kind.fit, &g.fitted, &g.fit_what);
    }
    return ok;
}

// Null when no file replaces the entry. The pointer goes into Work::given and holds because
// nothing is added there after match_files.
Given* given_of(Work& w, const OutEntry& e)
{
    return e.given >= 0 ? &w.given[static_cast<size_t>(e.given)] : nullptr;
}

// Marks the entry as converted and stores the result. Notes pushed to the report during the
// conversion therefore stand above these four lines.
void made(OutEntry& e, const Conversion& c, const Given& g)
{
    e.made = true;
    e.picture = c.picture;
    e.report.push_back("read: " + g.input.what);
    e.report.push_back("fit: " + g.fit_what);
    e.report.push_back("made: " + c.what);
    e.report.push_back("error: " + c.error);
}

// The entries shown through `owner`'s palette (through, not ramp).
std::vector<size_t> through_dependents(const Work& w, const std::string& owner)
{
    // Pictures on a ramp are left out because their values are added to the backdrop's indices and
    // pick no colours of their own from its palette.
    std::vector<size_t> out;
    for (size_t i = 0; i < w.entries.size(); ++i) {
        const OutEntry& e = w.entries[i];
        if (e.has_kind && e.kind.rule == PaletteRule::through && folded(e.kind.palette_from) == folded(owner))
            out.push_back(i);
    }
    return out;
}

// Wider than through_dependents: any entry naming this one as its palette source counts, ramps
// included, so the gallery's backdrop also falls in the first pass.
bool has_dependents(const Work& w, const std::string& name)
{
    for (const OutEntry& e : w.entries) {
        if (e.has_kind && !e.kind.palette_from.empty() && folded(e.kind.palette_from) == folded(name))
            return true;
    }
    return false;
}

// A given picture that keeps its indices; false when it must be converted.
bool try_keep(Work& w, OutEntry& e, Given& g)
{
    // The palette as the new pack will hold it, so the owner must have been converted already;
    // left empty for entries that use no other entry's palette.
    std::vector<uint8_t> shown;
    if (e.kind.rule == PaletteRule::through || e.kind.rule == PaletteRule::ramp)
        shown = output_of(w, e.kind.palette_from).palette;
    Conversion c;
    if (!keep_indices(g.input, e.kind, reserved_entries(e.entry.name), current_of(w, e), shown, &c))
        return false;
    made(e, c, g);
    return true;
}

// A palette owner given as a picture.
bool convert_owner(Work& w, OutEntry& e, Given& g)
{
    // A picture that already fits the show's palette keeps its indices, and then neither its
    // palette nor its pixels are quantized again.
    if (try_keep(w, e, g))
        return true;
    Conversion c;
    std::string error;
    bool ok;
    if (e.kind.backdrop_ramp) {
        ok = convert_backdrop(g.fitted, w.options, &c, &error);
    } else {
        // Its palette is also the one the pictures shown through it get:
        // their colours count too.
        std::vector<QuantInput> joint;
        if (e.kind.rule == PaletteRule::own) {
            for (size_t d : through_dependents(w, e.entry.name)) {
                OutEntry& dep = w.entries[d];
                Reserved r = reserved_entries(dep.entry.name);
                Given* dg = given_of(w, dep);
                // A dependent given as a picture counts with its new colours. Otherwise its
                // current pixels count, seen through the owner's old palette: the owner is not
                // made yet, so current_of still has the one those pixels were drawn for.
                if (dg && dg->picture)
                    joint.push_back(fitted_colours(dg->fitted, r.transparent >= 0));
                else if (!current_of(w, dep).empty() && !current_of(w, e).empty())
                    joint.push_back(shown_colours(current_of(w, dep), current_of(w, e).palette, r.transparent));
            }
            if (!joint.empty())
                e.report.push_back(format_text("its palette also holds the colours of the %zu picture%s shown "
                                               "through it",
                                               joint.size(), joint.size() == 1 ? "" : "s"));
        }
        // `joint` is moved away here, so the report line that counts it has to come before.
        ok = convert_own(g.fitted, reserved_entries(e.entry.name), current_of(w, e), std::move(joint), w.options, &c,
                         &error);
    }
    if (!ok) {
        fault(g.path + ": " + error);
        return false;
    }
    made(e, c, g);
    return true;
}

// A palette read only for the pictures shown through it, all of them given
// as pictures: made from them.
bool derive_palette(Work& w, OutEntry& owner)
{
    // True also when there is nothing to derive; false means that quantizing failed.
    std::vector<size_t> deps = through_dependents(w, owner.entry.name);
    if (owner.kind.rule != PaletteRule::palette_only || deps.empty() || current_of(w, owner).empty())
        return true;
    std::vector<QuantInput> joint;
    for (size_t d : deps) {
        Given* g = given_of(w, w.entries[d]);
        // All or nothing: one dependent that is not given, is taken as it is or comes with a
        // palette of its own leaves the owner's palette untouched.
        if (!g || !g->picture || g->input.paletted)
            return true;
        joint.push_back(fitted_colours(g->fitted, reserved_entries(w.entries[d].entry.name).transparent >= 0));
    }
    Reserved reserved = reserved_entries(owner.entry.name);
    // The entries the scene does not need for itself, in rising order. Their count is the most
    // colours the quantizer may return, and its colour k goes to free[k].
    std::vector<int> free;
    for (int i = 0; i < 256; ++i) {
        bool kept = false;
        for (int k : reserved.kept)
            kept = kept || k == i;
        if (!kept)
            free.push_back(i);
    }
    QuantResult result;
    std::string error;
    if (!quantize(joint, static_cast<int>(free.size()), w.options.dither, &result, &error)) {
        fault(owner.entry.name + ": " + error);
        return false;
    }
    // Starts from a copy of the current picture, so its pixels, the reserved entries and any free
    // entries beyond the colours returned stay as they were.
    owner.made = true;
    owner.picture = current_of(w, owner);
    // With only entry 0 reserved, free[0] is 1, so colour 0 lands in palette bytes 3 to 5, brought
    // from 8 to 6 bits.
    for (int k = 0; k < result.colours; ++k)
        for (int c = 0; c < 3; ++c)
            owner.picture.palette[3 * static_cast<size_t>(free[static_cast<size_t>(k)]) + c] =
                six_bits(result.palette[3 * static_cast<size_t>(k) + c]);
    owner.report.push_back(format_text("made: its palette (%d colours by libimagequant) from the %zu picture%s "
                                       "shown through it, which are all given; its pixels are kept",
                                       result.colours, deps.size(), deps.size() == 1 ? "" : "s"));
    return true;
}

// Black, and all but black, as transparent: alpha 0 where the lightness is
// below 8.
void clear_black(LinearPicture* p)
{
    for (size_t i = 0; i < p->pixels.size(); i += 4) {
        // Luminance with the Rec. 709 weights, which add up to 1, so a grey of 0.008 in all three
        // channels gives 0.008 and is cleared, while one of 0.01 stays.
        float y = 0.2126f * p->pixels[i] + 0.7152f * p->pixels[i + 1] + 0.0722f * p->pixels[i + 2];
        if (y < 0.0088f)  // CIELAB lightness 8
            for (int c = 0; c < 4; ++c)
                p->pixels[i + static_cast<size_t>(c)] = 0;
    }
}

// Converts a given picture that no other entry takes its palette from, by its palette rule.
// Failure is possible only where a palette has to be quantized.
bool convert_entry(Work& w, OutEntry& e, Given& g)
{
    if (try_keep(w, e, g))
        return true;
    Conversion c;
    std::string error;
    Reserved reserved = reserved_entries(e.entry.name);
    switch (e.kind.rule) {
    case PaletteRule::own:
    case PaletteRule::palette_only:
    case PaletteRule::unused:
        if (!convert_own(g.fitted, reserved, current_of(w, e), {}, w.options, &c, &error)) {
            fault(g.path + ": " + error);
            return false;
        }
        break;
    case PaletteRule::through: {
        // A copy, since clear_black below writes into it and g.fitted should stay as it was
        // fitted.
        LinearPicture fitted = g.fitted;
        // The scene expects a "nothing here" value but the picture cannot mark such pixels itself.
        // Either its black stands in for them or the user is told, and the conversion goes on
        // without any.
        if (reserved.transparent >= 0 && !g.input.has_alpha) {
            if (reserved.black_is_clear) {
                clear_black(&fitted);
                e.report.push_back("the picture has no alpha: its black is transparent");
            } else {
                e.report.push_back(format_text("note: the picture has no alpha, so no pixel is %d (%s); give "
                                               "its clear parts alpha 0",
                                               reserved.transparent, reserved.why.c_str()));
            }
        }
        convert_through(fitted, reserved, output_of(w, e.kind.palette_from).palette, w.options, &c);
        c.what += " (" + e.kind.palette_from + ")";
        break;
    }
    case PaletteRule::ramp:
        convert_ramp(g.fitted, output_of(w, e.kind.palette_from), &c);
        c.what += " (" + e.kind.palette_from + ")";
        break;
    case PaletteRule::values:
        if (folded(e.entry.name) == folded(title_threshold_asset.name)) {
            const IndexedPicture& logo = output_of(w, title_logo_asset.name);
            // Thresholds are relative to the logo's values pixel by pixel, so both must have one
            // size. The refit starts from the decoded input, not from the picture already scaled
            // once.
            if (g.fitted.width != logo.width || g.fitted.height != logo.height) {
                fit_picture(g.input, {FitKind::fill, logo.width, logo.height}, &g.fitted, &g.fit_what);
                g.fit_what += " (the logo's size)";
            }
            convert_thresholds(g.fitted, logo, current_of(w, e), &c);
        } else {
            convert_heights(g.fitted, current_of(w, e), &c);
        }
        break;
    case PaletteRule::shape:
        convert_shape(g.fitted, g.input.has_alpha, current_of(w, e), &c);
        break;
    }
    made(e, c, g);
    return true;
}

bool same_picture(const IndexedPicture& a, const IndexedPicture& b)
{
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels && a.palette == b.palette;
}

// Pictures shown through a palette that changed, not given themselves.
void follow_palettes(Work& w)
{
    // Entries made or given are skipped: their pixels were already settled against the new palette
    // or supplied by the user.
    for (OutEntry& e : w.entries) {
        if (!e.has_kind || e.made || e.given >= 0 || e.kind.rule != PaletteRule::through)
            continue;
        int owner = find_entry(w, e.kind.palette_from);
        if (owner < 0)
            continue;
        OutEntry& o = w.entries[static_cast<size_t>(owner)];
        // If the owner was not made, both references name the same picture, the palettes compare
        // equal and the entry keeps its old bytes.
        const IndexedPicture& old_owner = current_of(w, o);
        const IndexedPicture& new_owner = output_of(w, o.entry.name);
        if (old_owner.palette == new_owner.palette || current_of(w, e).empty())
            continue;
        e.made = true;
        e.picture = remap_to_palette(current_of(w, e), old_owner.palette, new_owner.palette,
                                     reserved_entries(e.entry.name));
        e.report.push_back("made: the colours it showed, re-mapped to the nearest of " + o.entry.name +
                           "'s new palette");
    }
    // The title's thresholds belong to the logo: a new logo gets thresholds
    // from its own lightness when none are given.
    int logo = find_entry(w, title_logo_asset.name);
    int thresholds = find_entry(w, title_threshold_asset.name);
    if (logo < 0 || thresholds < 0)
        return;
    OutEntry& l = w.entries[static_cast<size_t>(logo)];
    OutEntry& t = w.entries[static_cast<size_t>(thresholds)];
    Given* lg = given_of(w, l);
    // Nothing to do when thresholds were given, or when the logo was not replaced by a picture or
    // came out identical to the old one; the old thresholds then still belong to it.
    if (t.given >= 0 || !l.made || !lg || !lg->picture || same_picture(l.picture, current_of(w, l)))
        return;
    Conversion c;
    LinearPicture fitted;
    std::string what;
    // Uses the given picture's lightness again, because l.picture holds palette indices by now;
    // the size is that of the converted logo so the two match pixel for pixel.
    fit_picture(lg->input, {FitKind::fill, l.picture.width, l.picture.height}, &fitted, &what);
    convert_thresholds(fitted, l.picture, current_of(w, t), &c);
    t.made = true;
    t.picture = c.picture;
    t.report.push_back("made: for the new logo, " + c.what);
}

// Puts the archive in a temporary file, because check_show_entry reads its archive from a path,
// and runs it over the show's entries up to the first fault.
bool check_new_pack(Work& w, const std::vector<uint8_t>& archive)
{
    char name[] = "/tmp/brovanel-pack-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) {
        fault("cannot make a temporary file to check the pack in");
        return false;
    }
    FILE* file = fdopen(fd, "wb");
    bool written = file && std::fwrite(archive.data(), 1, archive.size(), file) == archive.size();
    // Buffered bytes may fail to reach the disk only at the close, so its result counts as well.
    // fclose stands before `written` so that the file is closed after a short write too.
    written = file && std::fclose(file) == 0 && written;
    bool ok = written;
    // No return here: the loop below stops at once on `ok`, and control still reaches the unlink
    // that removes the temporary file.
    if (!written)
        fault(std::string(name) + ": cannot write the pack to check it");
    for (const ShowAsset& asset : show_assets()) {
        if (!ok)
            break;
        std::string summary, error;
        if (!check_show_entry(name, asset, &summary, &error)) {
            int i = find_entry(w, asset.name);
            std::string from;
            if (i >= 0 && w.entries[static_cast<size_t>(i)].given >= 0)
                from = w.given[static_cast<size_t>(w.entries[static_cast<size_t>(i)].given)].path + ": ";
            // The message names the temporary archive: name the entry instead.
            std::string text = error;
            size_t at = text.find(name);
            if (at != std::string::npos)
                text.replace(at, std::string(name).size(), "the new pack");
            fault(from + text);
            ok = false;
        }
    }
    ::unlink(name);
    return ok;
}

void print_reports(const Work& w)
{
    int replaced = 0;
    for (const OutEntry& e : w.entries) {
        // Entries that were neither replaced nor changed by another's palette or logo are not
        // listed.
        if (e.given < 0 && e.report.empty())
            continue;
        const Given* g = e.given >= 0 ? &w.given[static_cast<size_t>(e.given)] : nullptr;
        std::string head = e.entry.name;
        if (e.has_kind && e.kind.format == AssetFormat::object) {
            head += " (" + e.kind.scene + ")";
        } else if (e.has_kind) {
            head += " (" + e.kind.scene;
            switch (e.kind.rule) {
            case PaletteRule::own: head += ", its own palette"; break;
            case PaletteRule::palette_only: head += ", only its palette"; break;
            case PaletteRule::through: head += ", through " + e.kind.palette_from + "'s palette"; break;
            case PaletteRule::ramp: head += ", light on " + e.kind.palette_from + "'s ramp"; break;
            case PaletteRule::values: head += ", values"; break;
            case PaletteRule::shape: head += ", a shape"; break;
            case PaletteRule::unused: head += ", never shown"; break;
            }
            head += ")";
        }
        if (g) {
            head += " <- " + g->path;
            ++replaced;
        }
        std::printf("%s\n", head.c_str());
        if (g && !g->picture)
            std::printf("  taken as it is, checked as the show checks it\n");
        for (const std::string& line : e.report)
            std::printf("  %s\n", line.c_str());
    }
    (void)replaced;
}

}  // namespace

// Returns 0 on success and 1 after a reported fault. A fault before write_pack_files ends the run
// before the new pack is written; a failed preview also returns 1, though by then the pack is in
// place.
int run_pack(const PackRequest& request)
{
    Work w{request, {}, {}, {}, {}, false};
    w.options.dither = request.dither;
    std::string error;
    if (!read_source_pack(request.from, &w.source, &error)) {
        fault(error + (request.from.empty() ? " (the pack the show would play; --from PACK names another)" : ""));
        return 1;
    }
    std::printf("from %s\n", (w.source.folder + "/" + archive_file_name).c_str());
    for (const std::string& note : w.source.notes)
        std::printf("  note: %s\n", note.c_str());
    // The entries are moved out, so from here on w.entries is the one to use; the module stays in
    // w.source.
    for (PackEntry& entry : w.source.entries) {
        OutEntry e;
        e.entry = std::move(entry);
        w.entries.push_back(std::move(e));
    }
    assign_kinds(w);
    if (!match_files(w))
        return 1;
    assign_kinds(w);  // the given object file names the textures
    if (!read_pictures(w))
        return 1;
    // Palettes first, then what is shown through them.
    for (int pass = 0; pass < 2; ++pass) {
        // Pass 0 takes the entries others draw their palette from, pass 1 the rest.
        for (OutEntry& e : w.entries) {
            bool owner = has_dependents(w, e.entry.name);
            if (owner != (pass == 0))
                continue;
            Given* g = given_of(w, e);
            if (g && !g->picture) {
                std::string why;
                // A file taken as it is gets decoded as well, so that pictures shown through it
                // find its new palette in output_of. Failing to decode ends the run unless the
                // entry is an object file, which holds no picture.
                if (!decode_entry(e.entry.name, e.has_kind ? e.kind.format : AssetFormat::gif, g->bytes, &e.picture,
                                  &why)) {
                    if (!e.has_kind || e.kind.format != AssetFormat::object) {
                        fault(g->path + ": " + why);
                        return 1;
                    }
                } else {
                    e.made = e.has_kind && e.kind.format != AssetFormat::object;
                }
                continue;
            }
            if (g) {
                if (!(owner ? convert_owner(w, e, *g) : convert_entry(w, e, *g)))
                    return 1;
            } else if (owner && !derive_palette(w, e)) {
                return 1;
            }
        }
    }
    follow_palettes(w);
    // The new archive, entry by entry in the old order.
    std::vector<ArchiveMember> members;
    // The order of the tests matters: a file taken as it is may also be marked as made, and its
    // own bytes must win over a re-encoded picture. Entries nobody touched are copied byte for
    // byte.
    for (OutEntry& e : w.entries) {
        ArchiveMember m;
        m.name = e.entry.name;
        Given* g = given_of(w, e);
        if (g && !g->picture) {
            m.data = g->bytes;
        } else if (e.made) {
            if (!encode_entry(e.kind.format, e.picture, &m.data, &error)) {
                fault(e.entry.name + ": " + error);
                return 1;
            }
        } else {
            m.data = e.entry.bytes;
        }
        members.push_back(std::move(m));
    }
    std::vector<uint8_t> archive;
    if (!encode_archive(members, &archive, &error)) {
        fault(error);
        return 1;
    }
    print_reports(w);
    if (!check_new_pack(w, archive))
        return 1;
    std::vector<uint8_t> module = w.source.module;
    if (!request.music.empty()) {
        std::string why;
        if (!read_file_bytes(request.music, s3m_max_file_bytes, &module, &why)) {
            fault(request.music + ": cannot read it: " + why);
            return 1;
        }
        std::printf("BROVANEL.S3M <- %s\n", request.music.c_str());
    }
    // The module, new or kept, against the new archive (its object's camera
    // track can end a scene), before the pack is put in place.
    std::string module_name = request.music.empty() ? std::string(module_file_name) : request.music;
    // Captures nothing and gets the module's name through `context`. The two paths arrive archive
    // first but are passed on module first; both are strings, so a mix-up would still compile.
    auto check = [](const std::string& archive_path, const std::string& module_path, void* context,
                    std::string* why) {
        return check_module_for_the_show(module_path, archive_path, *static_cast<std::string*>(context), why);
    };
    if (!write_pack_files(request.out, archive, module, check, &module_name, &error)) {
        fault(error);
        return 1;
    }
    size_t replaced = w.given.size();
    std::printf("wrote %s/%s (%zu entries, %zu replaced) and %s/%s\n", request.out.c_str(), archive_file_name,
                members.size(), replaced, request.out.c_str(), module_file_name);
    if (!request.preview.empty()) {
        std::vector<std::string> shown;
        for (const OutEntry& e : w.entries) {
            // Wider than the count of replaced entries above: pictures re-mapped or derived
            // because of another entry are previewed too.
            if (e.given >= 0 || e.made)
                shown.push_back(e.entry.name);
        }
        if (!write_previews(request.out, shown, request.preview, &error)) {
            fault(error);
            return 1;
        }
    }
    return 0;
}
