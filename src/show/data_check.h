// Everything the show will read, checked before its first frame: the
// archive's directory, every entry of show_assets() (decoded by the show's
// own decoders, with the sizes the scenes rely on; the object file loaded
// whole, its textures included) and the module. `brovanel-dat check` uses
// the same entry checks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/show_assets.h"

// Decodes `entry` from the archive at `archive_path` and checks it against
// what its scene needs. True with a short description ("GIF 320x200") in
// *summary; false with the reason, naming the archive and the entry, in
// *error.
bool check_show_entry(const std::string& archive_path, const ShowAsset& entry, std::string* summary,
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
