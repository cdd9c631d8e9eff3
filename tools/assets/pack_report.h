// brovanel-assets --report PACKDIR: how the pack's pictures, scenes and
// music read to a viewer and a listener (brightness, contrast, detail,
// dynamics), each reading beside the bound it was tuned to. A reading
// outside its bound is a matter of taste to look at, not a fault: the
// tests check what the show needs to load and play the pack, and the
// report says how it looks and sounds (doc/asset-report.md).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assets/music.h"

// One reading: what was measured on what, its value, and the bound it was
// tuned to (value >= bound, or value > bound when `strictly`); a reading
// with no bound is there to explain the others.
struct PackReading {
    std::string subject;  // "fot1.gif", "window rain after 600 steps", ...
    std::string what;
    double value = 0;
    double bound = 0;
    bool strictly = false;
    bool bounded = true;
};

bool reading_within(const PackReading& r);

// Luminance of a 6-bit palette entry, 0..63.
double palette_luminance(const uint8_t* palette, int index);

// Each appends its readings; false with a message naming the file and what
// is wrong when a file of the pack cannot be read. The data folder is the
// pack's.
bool read_gallery_photos(std::vector<PackReading>* readings, std::string* error);
bool read_tunnel_texture(std::vector<PackReading>* readings, std::string* error);
bool read_logo_reveal(std::vector<PackReading>* readings, std::string* error);
bool read_window_rain(std::vector<PackReading>* readings, std::string* error);
// `cues`: the sheet the pack's music was made from (the tunnel's last cue
// starts the scene, the rotating texture's four drive it).
bool read_rotating_texture(const std::vector<Cue>& cues, std::vector<PackReading>* readings, std::string* error);
// `module_path`: the pack's BROVANEL.S3M.
bool read_music_dynamics(const std::string& module_path, std::vector<PackReading>* readings, std::string* error);

// Prints the report of the pack in `folder` to stdout; 0 when every file
// was read (whatever the readings), 1 with a message on stderr otherwise.
int report_pack(const std::string& folder, const std::vector<Cue>& cues);
