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
#include "music/cue_check.h"

// Decodes `entry` from the archive at `archive_path` and checks it against
// what its scene needs. True with a short description ("GIF 320x200") in
// *summary; false with the reason, naming the archive and the entry, in
// *error.
bool check_show_entry(const std::string& archive_path, const ShowAsset& entry, std::string* summary,
                      std::string* error);

// The archive at `path` is a readable file whose directory fits it. False
// with "PATH: what is wrong" in *error.
bool check_archive_file(const std::string& path, std::string* error);

// When the object scene's camera track ends the scene, in ms after its
// start, for the object of the archive at `path`; 0 when it cannot be read.
uint32_t object_track_ms(const std::string& archive_path);

// The module at `path` can be read and played, and every scene gets the
// cues it waits for (played against the scenes as the cue check does, with
// `setup`: the show's refresh, the object's camera track). False with
// "PATH: what is wrong" in *error.
bool check_module_file(const std::string& path, const CueCheckSetup& setup, std::string* error);
// The same with the object's track from the archive at `archive_path` and
// the clock's refresh rate.
bool check_module_file(const std::string& path, const std::string& archive_path, std::string* error);

// How far the show plays: to its end, or for --seconds from the start (or
// from a scene's start).
struct ShowBound {
    uint32_t seconds_ms = 0;  // 0: no bound
    int from_scene = -1;      // the bound counts from this scene's start (0-based)
};

// The data folder chosen by choose_data_folder, the archive with every
// entry and the module, in that order; false at the first fault, with one
// message in *error. A module fault is only a fault when the run is not
// bounded (without --seconds the show waits for the module's cues); a
// bounded run with a module whose cues would leave a scene waiting before
// the bound gets a warning in *warning instead (when given).
bool check_show_data(const ShowBound& bound, std::string* error, std::string* warning = nullptr);
// The same for a run without a bound when `need_module`, else one without
// the module's check.
bool check_show_data(bool need_module, std::string* error);
