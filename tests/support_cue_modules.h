// The default pack's cue sheet as cues, edited, and made into modules by
// our S3M writer: for the tests of the cue check and of the headless guard.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "music/cue_renderer.h"
#include "support_data.h"
#include "support_music.h"
#include "support_pack.h"

namespace support_cue_modules {

constexpr uint64_t frames_per_ms = 48;

inline uint64_t frames_of_seconds(double seconds)
{
    return static_cast<uint64_t>(seconds * 48000.0 + 0.5);
}

// The default pack's cue sheet as a list of cues, one per line.
struct SheetLine {
    std::string scene;
    uint8_t value;
    uint64_t frame;
};

inline std::vector<SheetLine> sheet_lines()
{
    std::vector<SheetLine> lines;
    for (const support_pack::SheetCue& cue : support_pack::read_cue_sheet(support_pack::cue_sheet_path()))
        lines.push_back({cue.scene, static_cast<uint8_t>(cue.value), frames_of_seconds(cue.seconds)});
    return lines;
}

inline std::vector<CueEvent> events_of(const std::vector<SheetLine>& lines)
{
    std::vector<CueEvent> events;
    for (const SheetLine& line : lines) {
        CueEvent event;
        event.frame = line.frame;
        event.value = line.value;
        events.push_back(event);
    }
    return events;
}

// The sheet with some lines changed: `drop` removes the line of (scene,
// value), `move` gives it another time, `add` puts cues in (kept in time
// order, a cue added at the time of another after it).
struct SheetEdit {
    std::vector<std::pair<std::string, int>> drop;
    std::vector<std::tuple<std::string, int, double>> move;
    std::vector<std::pair<int, double>> add;
};

inline std::vector<CueEvent> edited_sheet(const SheetEdit& edit)
{
    std::vector<SheetLine> lines;
    for (SheetLine line : sheet_lines()) {
        bool dropped = false;
        for (const auto& d : edit.drop)
            dropped = dropped || (d.first == line.scene && d.second == line.value);
        if (dropped)
            continue;
        for (const auto& m : edit.move) {
            if (std::get<0>(m) == line.scene && std::get<1>(m) == line.value)
                line.frame = frames_of_seconds(std::get<2>(m));
        }
        lines.push_back(line);
    }
    for (const auto& a : edit.add)
        lines.push_back({"", static_cast<uint8_t>(a.first), frames_of_seconds(a.second)});
    std::stable_sort(lines.begin(), lines.end(),
                     [](const SheetLine& a, const SheetLine& b) { return a.frame < b.frame; });
    return events_of(lines);
}

// A module of silent patterns at speed 6 and 125 BPM (rows of 120 ms) with
// a W on channel 1 at each cue's row (channel 2 for a second on a row),
// one pattern longer than its cues need.
inline int patterns_for(const std::vector<CueEvent>& cues)
{
    int last_row = 0;
    for (const CueEvent& cue : cues)
        last_row = std::max(last_row, static_cast<int>(cue.frame / (120 * frames_per_ms)));
    return last_row / 64 + 2;
}

inline uint32_t song_ms_of(const std::vector<CueEvent>& cues)
{
    return static_cast<uint32_t>(patterns_for(cues)) * 64 * 120;
}

inline std::vector<uint8_t> module_of(const std::vector<CueEvent>& cues)
{
    S3mSong song = music_test_song(patterns_for(cues));
    int previous_row = -1;
    int channel = 0;
    for (const CueEvent& cue : cues) {
        int row = static_cast<int>(cue.frame / (120 * frames_per_ms));
        channel = row == previous_row ? channel + 1 : 0;
        previous_row = row;
        song.patterns[static_cast<size_t>(row / 64)].rows[static_cast<size_t>(row % 64)][static_cast<size_t>(channel)] =
            music_effect('W', cue.value);
    }
    return music_encode(song);
}

// A data folder with the built pack's archive and `module` as its music.
inline std::string folder_with(const std::string& pack, const std::vector<uint8_t>& module)
{
    std::string folder = support_data::make_scratch_folder();
    std::filesystem::create_symlink(pack + "/BROVANEL.DAT", folder + "/BROVANEL.DAT");
    support_data::write_file(folder + "/BROVANEL.S3M", module);
    return folder;
}

}  // namespace support_cue_modules
