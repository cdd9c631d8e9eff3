// What brovanel-pack must make of a picture for each entry of the pack: the
// size its scene reads, how the scene shows its pixels (the entry's palette
// rule), and the palette entries and pixel values the scene needs for
// itself. The reserved entries are kept in one small function per kind of
// entry (reserved_entries), to be read from the show's entry table once it
// says which colours each scene uses.
#pragma once

#include <string>
#include <vector>

#include "data/show_assets.h"
#include "picture_fit.h"

struct Reserved {
    // Palette entries the scene needs as they are: kept from the entry's
    // current palette and given to none of the picture's colours.
    std::vector<int> kept;
    // The pixel value that means "nothing here" (the window's glass, the
    // text's background, the logo's surroundings), or -1.
    int transparent = -1;
    // The logo's rim: the value its outline gets, or -1.
    int rim = -1;
    // A picture without alpha is transparent where it is black (the end
    // text, light on black).
    bool black_is_clear = false;
    std::string why;  // for the report, "" when nothing is reserved
};

struct EntryKind {
    std::string name;  // as the archive stores it
    AssetFormat format = AssetFormat::gif;
    PaletteRule rule = PaletteRule::own;
    std::string palette_from;  // through and ramp
    FitRule fit;
    std::string scene;  // "the gallery"
    bool object_texture = false;
    bool backdrop_ramp = false;  // the gallery's backdrop: its palette is the ramp the photos climb
};

// The kind of the archive entry `name`: one of the show's entries, or one of
// the textures the object names (`object_textures`). False for an entry the
// show does not read.
bool entry_kind_of(const std::string& name, const std::vector<std::string>& object_textures, EntryKind* kind);

// The entries and values the scene of `name` needs for itself.
Reserved reserved_entries(const std::string& name);

// The logo's backdrop is where the logo is placed: the largest logo that fits.
constexpr int logo_column = 160;
constexpr int logo_row = 50;
