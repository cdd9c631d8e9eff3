// brovanel-assets --report: reads the pack and prints every reading with
// its bound, one line each, and how many fall outside.
#include "assets/pack_report.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/data_folder.h"
#include "core/format_text.h"

// An unbounded reading counts as within, so it never adds to the outside total in report_pack. A
// value equal to its bound passes unless `strictly` is set: 5.0 against 5.0 prints "ok" with ">="
// and "OUTSIDE" with ">".
bool reading_within(const PackReading& r)
{
    return !r.bounded || (r.strictly ? r.value > r.bound : r.value >= r.bound);
}

double palette_luminance(const uint8_t* palette, int index)
{
    // The weights add up to 1, so the result keeps the scale of the components: 63, 63, 63 gives
    // 63.
    return 0.30 * palette[3 * index] + 0.59 * palette[3 * index + 1] + 0.11 * palette[3 * index + 2];
}

namespace {

bool read_everything(const std::string& folder, const std::vector<Cue>& cues, std::vector<PackReading>* readings,
                     std::string* error)
{
    for (const char* name : {"BROVANEL.DAT", "BROVANEL.S3M"}) {
        std::string path = folder + "/" + name;
        if (!std::filesystem::is_regular_file(path)) {
            *error = path + ": no such file";
            return false;
        }
    }
    // The chain stops at the first reader that fails, so no later reader runs and replaces its
    // message.
    return read_gallery_photos(readings, error) && read_tunnel_texture(readings, error) &&
           read_logo_reveal(readings, error) && read_window_rain(readings, error) &&
           read_rotating_texture(cues, readings, error) &&
           read_music_dynamics(folder + "/BROVANEL.S3M", readings, error);
}

void print_reading(const PackReading& r)
{
    // The widths 38, 44 and 9 match the heading line in report_pack; change them together.
    std::printf("%-38s  %-44s  %9.3f", r.subject.c_str(), r.what.c_str(), r.value);
    if (!r.bounded) {
        std::printf("\n");
        return;
    }
    std::printf("  %s %7.3f  %s\n", r.strictly ? "> " : ">=", r.bound, reading_within(r) ? "ok" : "OUTSIDE");
}

}  // namespace

int report_pack(const std::string& folder, const std::vector<Cue>& cues)
{
    // Has to come before the readers: only the music reader is handed a path built from `folder`.
    set_data_folder(folder);
    std::vector<PackReading> readings;
    std::string error;
    // All reading is done before the heading is printed, so a failure gives its message without
    // half a table.
    if (!read_everything(folder, cues, &readings, &error)) {
        std::fprintf(stderr, "brovanel-assets: %s\n", error.c_str());
        return 1;
    }
    std::printf("How the pack in %s looks and sounds: each reading beside the bound it was tuned to.\n",
                folder.c_str());
    std::printf("%-38s  %-44s  %9s  %s\n", "subject", "reading", "value", "bound");
    int outside = 0;
    for (const PackReading& r : readings) {
        print_reading(r);
        outside += reading_within(r) ? 0 : 1;
    }
    std::printf("%s, %d outside %s\n", counted(readings.size(), "reading", "readings").c_str(), outside,
                outside == 1 ? "its bound" : "their bounds");
    return 0;
}
