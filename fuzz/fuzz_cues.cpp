// Module bytes through the whole cue path without a sound device: scan,
// blanking, libopenmpt and the row tracker. The song's start is rendered
// twice, one chunk per read and in reads of sizes drawn from the input,
// and both must give the same cues at the same frames and end at the same
// frame; then a little of it plays in the show's endless mode. At most a
// second of music is rendered per input (0.4 + 0.4 + 0.2 s), so that the
// fuzzer tries many modules rather than long stretches of a few.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/cue_renderer.h"

namespace {

// Songs are cut here: the cues up to it must agree.
constexpr uint64_t song_cap = 2 * uint64_t{module_sample_rate} / 5;
// The endless mode plays this much: several reads, a few chunks each.
constexpr size_t looped_reads = 4;
constexpr size_t looped_read_frames = module_sample_rate / 20;
// Reads of at most this many frames hold at most 8 chunk boundaries and
// so at most 8 rows of 32 cues: the renderer's queue of 256 never drops one.
constexpr size_t largest_read = 7 * cue_chunk_frames;

struct Rendered {
    std::vector<CueEvent> cues;
    uint64_t frames = 0;
    bool ended = false;
};

// Reads of `first_read` frames, or of varying sizes from `seed` when it is
// not 0.
bool render(const uint8_t* data, size_t size, size_t first_read, uint32_t seed, Rendered* out)
{
    std::string error;
    CueRenderer* r = cue_renderer_open(data, size, ModuleEnd::stop, &error);
    if (!r)
        return false;
    std::vector<int16_t> samples(2 * largest_read);
    uint32_t state = seed;
    while (!cue_renderer_ended(r) && cue_renderer_frames(r) < song_cap) {
        size_t n = first_read;
        if (seed != 0) {
            state = state * 1664525u + 1013904223u;
            n = 1 + (state >> 8) % largest_read;
        }
        cue_renderer_render(r, samples.data(), n);
        CueEvent event;
        while (cue_renderer_take(r, UINT64_MAX, &event)) {
            if (event.frame < song_cap)
                out->cues.push_back(event);
        }
    }
    out->frames = cue_renderer_frames(r);
    out->ended = cue_renderer_ended(r);
    cue_renderer_close(r);
    return true;
}

bool same_cue(const CueEvent& a, const CueEvent& b)
{
    return a.frame == b.frame && a.order == b.order && a.pattern == b.pattern && a.row == b.row &&
           a.channel == b.channel && a.value == b.value;
}

void play_looped(const uint8_t* data, size_t size)
{
    std::string error;
    CueRenderer* r = cue_renderer_open(data, size, ModuleEnd::loop, &error);
    if (!r)
        return;
    std::vector<int16_t> samples(2 * looped_read_frames);
    for (size_t i = 0; i < looped_reads; ++i) {
        // A song with a length never runs out in the endless mode.
        if (cue_renderer_render(r, samples.data(), looped_read_frames) != looped_read_frames)
            std::abort();
        CueEvent event;
        while (cue_renderer_take(r, UINT64_MAX, &event)) {
        }
    }
    cue_renderer_close(r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Rendered whole;
    if (!render(data, size, cue_chunk_frames, 0, &whole))
        return 0;
    Rendered split;
    uint32_t seed = 1 + static_cast<uint32_t>(size) * 2654435761u;
    if (!render(data, size, 0, seed, &split))
        std::abort();  // the same bytes must open the same way
    // Cut at the cap, the one-chunk reads stop exactly there, the others up
    // to a read later: the song may end in that overshoot, not before.
    if (whole.ended && (!split.ended || split.frames != whole.frames))
        std::abort();
    if (!whole.ended && split.ended && split.frames < whole.frames)
        std::abort();
    if (whole.cues.size() != split.cues.size())
        std::abort();
    for (size_t i = 0; i < whole.cues.size(); ++i) {
        if (!same_cue(whole.cues[i], split.cues[i]))
            std::abort();
    }
    play_looped(data, size);
    return 0;
}
