// The cue check on arbitrary cue lists: the scenes played against cues of
// any values and spacing, at any refresh rate, with or without a known
// camera track, must come to an end and give a report that holds
// together: scenes in the order of the show, each starting where the one
// before ended, the cues each took in song order and seen no earlier than
// they sound, a fault exactly when the last scene waits for ever, and the
// same report on a second run.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "music/cue_check.h"

namespace {

const char* const scene_order[] = {"title", "gallery", "tunnel", "rotating-texture", "glyph-tunnel",
                                   "object", "window", "closing"};

}  // namespace

// Bytes: the refresh (50 to 120 Hz), the camera track in tens of ms (two
// bytes, 0 for none), then pairs: a cue's value and its distance from the
// cue before in rows of 120 ms (0: the same row).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    CueCheckSetup setup;
    setup.refresh = 50 + data[0] % 71;
    setup.object_track_ms = (static_cast<uint32_t>(data[1]) << 8 | data[2]) * 10u;
    std::vector<CueEvent> cues;
    uint64_t frame = 0;
    for (size_t i = 3; i + 1 < size; i += 2) {
        frame += uint64_t{data[i + 1]} * 120 * 48;
        CueEvent cue;
        cue.frame = frame;
        cue.value = data[i];
        cues.push_back(cue);
    }
    const uint64_t song_frames = frame + 8 * 48000;
    CueCheckReport report = check_cues(cues, song_frames, setup);
    if (report.scenes.empty() || report.scenes.size() > 8 || report.scenes.front().start != 0)
        std::abort();
    for (size_t i = 0; i < report.scenes.size(); ++i) {
        const SceneCues& scene = report.scenes[i];
        if (std::string(scene.scene) != scene_order[i] || scene.end < scene.start)
            std::abort();
        if (i > 0 && scene.start != report.scenes[i - 1].end)
            std::abort();
        uint64_t previous = 0;
        for (const SceneCue& cue : scene.cues) {
            if (cue.seen < cue.at || cue.at < previous)
                std::abort();
            previous = cue.at;
        }
        bool last = i + 1 == report.scenes.size();
        if (scene.waits_for_ever != !scene.fault.empty() || (scene.waits_for_ever && !last))
            std::abort();
        if (!last && !scene.ended)
            std::abort();
        if (scene.waits_for_ever &&
            scene.fault.rfind(std::string(cue_scene_phrase(scene.scene)) + " waits for cue " +
                                  std::to_string(scene.waits_for) + " ",
                              0) != 0)
            std::abort();
    }
    const SceneCues& last = report.scenes.back();
    if (report.ok != !last.waits_for_ever || (report.ok && std::string(last.scene) != "closing"))
        std::abort();
    if (cue_check_text(check_cues(cues, song_frames, setup)) != cue_check_text(report))
        std::abort();
    return 0;
}
