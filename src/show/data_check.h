// Everything the show will read, checked before its first frame: the
// archive's directory, every entry the scenes load (decoded by the show's
// own decoders, with the sizes the scenes rely on; the object file loaded
// whole, its textures included) and the module. `brovanel-dat check` uses
// the same entry checks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class ShowEntryFormat { gif, pcx, object };

// One archive entry the show reads, and what its scene needs of it.
struct ShowEntry {
    std::string name;
    ShowEntryFormat format = ShowEntryFormat::gif;
    const char* scene = "";   // who reads it, for messages
    int32_t width = 0;        // the width it must have; 0 for any
    int32_t height = 0;       // the height it must have; 0 for any
    int32_t min_pixels = 0;   // at least this many pixels
    // The largest picture the scene can use: one that declares more is
    // refused before it is decoded.
    int32_t max_pixels = 0;
};

// Every entry the show reads, in the order of the show.
const std::vector<ShowEntry>& show_entries();

// The entry of show_entries() with this name (A..Z folded), or none.
const ShowEntry* find_show_entry(const std::string& name);

// Decodes `entry` from the archive at `archive_path` and checks it against
// what its scene needs. True with a short description ("GIF 320x200") in
// *summary; false with the reason, naming the archive and the entry, in
// *error.
bool check_show_entry(const std::string& archive_path, const ShowEntry& entry, std::string* summary,
                      std::string* error);

// The archive at `path` is a readable file whose directory fits it. False
// with "PATH: what is wrong" in *error.
bool check_archive_file(const std::string& path, std::string* error);

// The module at `path` can be read and played and holds cues. False with
// "PATH: what is wrong" in *error.
bool check_module_file(const std::string& path, std::string* error);

// The data folder chosen by choose_data_folder, the archive with every
// entry and the module, in that order; false at the first fault, with one
// message in *error. A module fault is only a fault when `need_module`
// (without --seconds the show waits for the module's cues).
bool check_show_data(bool need_module, std::string* error);
