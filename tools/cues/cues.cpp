// brovanel-cues FILE.s3m: prints every synchronisation command (effect W)
// of a module in the order it is played, with the time at which it sounds
// when the module plays from the start. The times come from rendering the
// module exactly as the show's player does, so they are the times at which
// the show sees its cues. Then the scenes are played against them (the cue
// check of music/cue_check.h): when each starts, what it takes, what ends
// it, and whether one would wait for ever.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "music/cue_check.h"
#include "music/cue_renderer.h"
#include "platform/file_bytes.h"
#include "show/data_check.h"

namespace {

constexpr const char* usage =
    "Usage: brovanel-cues FILE.s3m [--archive BROVANEL.DAT]\n"
    "Lists the synchronisation commands (effect W) of an S3M module in play order:\n"
    "order, pattern and row (from 0), channel (from 1), the command's value, and the\n"
    "time in milliseconds at which its row starts to sound when the module plays from\n"
    "the start. The module is played once, up to its end or its first jump back to a\n"
    "row already played.\n"
    "Then the show's scenes are played against those cues: when each starts, the cues\n"
    "it takes, and what ends it. Exit status 3 when a scene would wait for ever.\n"
    "  --archive FILE  the pack's archive, whose object's camera track can end the\n"
    "                  object scene (default: BROVANEL.DAT beside the module, if\n"
    "                  there)\n";

// A song that never ends by itself is cut here.
constexpr uint64_t longest_song_frames = uint64_t{60} * 60 * module_sample_rate;

void print_cues(CueRenderer* renderer, std::vector<CueEvent>* cues)
{
    CueEvent cue;
    while (cue_renderer_take(renderer, UINT64_MAX, &cue)) {
        cues->push_back(cue);
        // Milliseconds from frames of 48 kHz, to the frame.
        std::printf("%5d %7d %3d %7d %5d %12.3f\n", cue.order, cue.pattern, cue.row, cue.channel + 1, cue.value,
                    static_cast<double>(cue.frame) / (module_sample_rate / 1000));
    }
}

// BROVANEL.DAT in the module's folder.
std::string archive_beside(const std::string& module)
{
    size_t slash = module.rfind('/');
    std::string path = (slash == std::string::npos ? std::string() : module.substr(0, slash + 1)) + "BROVANEL.DAT";
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return "";
    std::fclose(file);
    return path;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usage, stdout);
        return 0;
    }
    const char* path = nullptr;
    std::string archive;
    bool archive_given = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--archive") == 0 && i + 1 < argc) {
            archive = argv[++i];
            archive_given = true;
        } else if (argv[i][0] != '-' && !path) {
            path = argv[i];
        } else {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    if (!path) {
        std::fputs(usage, stderr);
        return 2;
    }
    std::vector<uint8_t> bytes;
    std::string error;
    if (!read_file_bytes(path, s3m_max_file_bytes, &bytes, &error)) {
        std::fprintf(stderr, "brovanel-cues: %s: cannot read it: %s\n", path, error.c_str());
        return 1;
    }
    CueCheckSetup setup;
    if (!archive_given)
        archive = archive_beside(path);
    if (!archive.empty()) {
        setup.object_track_ms = object_track_ms(archive);
        if (setup.object_track_ms == 0 && archive_given) {
            std::fprintf(stderr, "brovanel-cues: %s: cannot read the object \"%s\" from it\n", archive.c_str(),
                         object_file_asset.name);
            return 1;
        }
    }
    CueRenderer* renderer = cue_renderer_open(bytes.data(), bytes.size(), ModuleEnd::stop, &error);
    if (!renderer) {
        std::fprintf(stderr, "brovanel-cues: %s: %s\n", path, error.c_str());
        return 1;
    }
    std::printf("order pattern row channel value    time (ms)\n");
    // Eight chunks a read: a row lasts at least 470 frames, so a read sees
    // at most five rows start, of at most 32 cues each, and the renderer's
    // queue of 256 never has to drop one before they are printed.
    std::vector<int16_t> samples(2 * cue_chunk_frames * 8);
    std::vector<CueEvent> cues;
    cue_renderer_set_silent(renderer, true);
    while (!cue_renderer_ended(renderer) && cue_renderer_frames(renderer) < longest_song_frames) {
        cue_renderer_render(renderer, samples.data(), samples.size() / 2);
        print_cues(renderer, &cues);
    }
    bool cut = !cue_renderer_ended(renderer);
    std::fflush(stdout);
    if (cut)
        std::fprintf(stderr, "brovanel-cues: %s: still playing after an hour; stopped there\n", path);
    uint64_t song_frames = cue_renderer_frames(renderer);
    cue_renderer_close(renderer);

    CueCheckReport report = check_cues(cues, song_frames, setup);
    std::printf("\n%s", cue_check_text(report).c_str());
    // The report first, the fault after it, where both go to one place.
    std::fflush(stdout);
    if (!report.ok) {
        std::fprintf(stderr, "brovanel-cues: %s: %s; the show would wait for ever\n", path,
                     report.scenes.back().fault.c_str());
        return 3;
    }
    return 0;
}
