// brovanel-cues FILE.s3m: prints every synchronisation command (effect W)
// of a module in the order it is played, with the time at which it sounds
// when the module plays from the start. The times come from rendering the
// module exactly as the show's player does, so they are the times at which
// the show sees its cues.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "music/cue_renderer.h"
#include "platform/file_bytes.h"

namespace {

constexpr const char* usage =
    "Usage: brovanel-cues FILE.s3m\n"
    "Lists the synchronisation commands (effect W) of an S3M module in play order:\n"
    "order, pattern and row (from 0), channel (from 1), the command's value, and the\n"
    "time in milliseconds at which its row starts to sound when the module plays from\n"
    "the start. The module is played once, up to its end or its first jump back to a\n"
    "row already played.\n";

// A song that never ends by itself is cut here.
constexpr uint64_t longest_song_frames = uint64_t{60} * 60 * module_sample_rate;

void print_cues(CueRenderer* renderer, uint64_t before)
{
    CueEvent cue;
    while (cue_renderer_take(renderer, before, &cue)) {
        // Milliseconds from frames of 48 kHz, to the frame.
        std::printf("%5d %7d %3d %7d %5d %12.3f\n", cue.order, cue.pattern, cue.row, cue.channel + 1, cue.value,
                    static_cast<double>(cue.frame) / (module_sample_rate / 1000));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-') {
        std::fputs(usage, stderr);
        return 2;
    }
    const char* path = argv[1];
    std::vector<uint8_t> bytes;
    std::string error;
    if (!read_file_bytes(path, s3m_max_file_bytes, &bytes, &error)) {
        std::fprintf(stderr, "brovanel-cues: %s: cannot read it: %s\n", path, error.c_str());
        return 1;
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
    while (!cue_renderer_ended(renderer) && cue_renderer_frames(renderer) < longest_song_frames) {
        cue_renderer_render(renderer, samples.data(), samples.size() / 2);
        print_cues(renderer, UINT64_MAX);
    }
    if (!cue_renderer_ended(renderer))
        std::fprintf(stderr, "brovanel-cues: %s: still playing after an hour; stopped there\n", path);
    cue_renderer_close(renderer);
    return 0;
}
