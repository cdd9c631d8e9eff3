// entries [--markdown]: the entries the show reads, from its own table
// (data/show_assets.h): one line each, or the Markdown table of the pack
// maker's guide (doc/packs.md holds it; a test keeps the two equal).
#include <cstdio>
#include <string>
#include <vector>

#include "dat_commands.h"
#include "data/show_assets.h"

namespace {

// The format's name as both listings print it. The switch has no default, so a compiler that
// checks enum switches can point out a format added without a case here; a value with no case
// gives an empty text.
const char* format_text_of(AssetFormat format)
{
    switch (format) {
    case AssetFormat::gif:
        return "GIF";
    case AssetFormat::pcx:
        return "PCX";
    case AssetFormat::object:
        return "Y3D";
    }
    return "";
}

// Every entry with the object's textures after the object.
std::vector<const ShowAsset*> listed_entries()
{
    // The pointers are used long after this loop, so show_assets() has to hand out a table that
    // outlives it. The one shared texture entry is listed again after each object.
    std::vector<const ShowAsset*> out;
    for (const ShowAsset& asset : show_assets()) {
        out.push_back(&asset);
        if (asset.format == AssetFormat::object)
            out.push_back(&object_texture_asset);
    }
    return out;
}

// Two entries alike but for their names and places, which one row tells.
bool alike(const ShowAsset& a, const ShowAsset& b)
{
    // Compares the characters, as == on two const char pointers would compare addresses. Neither
    // may be null.
    auto same = [](const char* x, const char* y) { return std::string(x) == y; };
    return a.format == b.format && same(a.scene, b.scene) && a.width == b.width && a.height == b.height &&
           a.min_pixels == b.min_pixels && a.max_pixels == b.max_pixels && a.read_width == b.read_width &&
           a.read_rows == b.read_rows && a.palette == b.palette &&
           same(a.palette_from, b.palette_from) && a.key == b.key && a.key_use == b.key_use &&
           a.scene_entries.first == b.scene_entries.first && a.scene_entries.last == b.scene_entries.last &&
           same(a.read_with, b.read_with) && same(a.values, b.values) && same(a.shows, b.shows) &&
           a.name[0] != '\0' && b.name[0] != '\0';
}

// Puts a backslash before each pipe, so that "a|b" becomes "a\|b" and stays in one column of the
// table.
std::string cell(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '|')
            out += '\\';
        out += c;
    }
    return out;
}

std::string names_cell(const std::vector<const ShowAsset*>& group)
{
    // alike() turns down an entry without a name, so such an entry is in a group of its own and
    // the front is all there is to label.
    if (group.front()->name[0] == '\0')
        return cell(asset_label(*group.front()));
    auto code = [](const ShowAsset* a) { return "`" + std::string(a->name) + "`"; };
    // Twelve names are still written out; thirteen become the first and last in table order with
    // "(13 entries)".
    if (group.size() > 12)
        return code(group.front()) + " .. " + code(group.back()) + " (" + std::to_string(group.size()) +
               " entries)";
    std::string text;
    for (const ShowAsset* a : group)
        text += (text.empty() ? "" : ", ") + code(a);
    return text;
}

void print_markdown()
{
    std::printf("| Entry | Format | Size | Scene | Shown | Colours and values that count | What the scene does |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    std::vector<const ShowAsset*> entries = listed_entries();
    for (size_t i = 0; i < entries.size();) {
        std::vector<const ShowAsset*> group = {entries[i]};
        size_t next = i + 1;
        // Only neighbours are joined, each measured against the group's first entry: alike entries
        // A, A and A with a differing B before the last make three rows, of two, one and one.
        while (next < entries.size() && alike(*entries[i], *entries[next]))
            group.push_back(entries[next++]);
        const ShowAsset& a = *entries[i];
        std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", names_cell(group).c_str(), format_text_of(a.format),
                    cell(asset_size_text(a)).c_str(), cell(a.scene).c_str(), cell(palette_rule_text(a)).c_str(),
                    cell(a.values).c_str(), cell(a.shows).c_str());
        // next is at least i + 1, so the loop moves on even when nothing joined the entry.
        i = next;
    }
}

void print_lines()
{
    // The column widths are minimums: a longer text pushes the rest of its line to the right and
    // is not cut.
    for (const ShowAsset* a : listed_entries())
        std::printf("%-13s  %s  %-28s  %-22s  %s\n", asset_label(*a).c_str(), format_text_of(a->format),
                    asset_size_text(*a).c_str(), a->scene, palette_rule_text(*a).c_str());
}

}  // namespace

int run_entries(const Arguments& args)
{
    // Every argument is looked at before anything is printed, so a wrong one after --markdown
    // leaves stdout empty.
    bool markdown = false;
    for (const std::string& a : args) {
        if (a == "--markdown")
            markdown = true;
        else
            return usage_error("entries", ("unknown argument \"" + a + "\"").c_str());
    }
    if (markdown)
        print_markdown();
    else
        print_lines();
    return 0;
}
