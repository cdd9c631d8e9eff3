// Module bytes through the whole cue path without a sound device: scan,
// blanking, libopenmpt and the row tracker.
//
// Every module that opens has the start of its song rendered in reads of
// sizes drawn from the input, and each cue must be a W command the scan
// found on the row it names, with its value, in channel order within a
// row, at frames that never go back. One input in four has the same start
// rendered again one chunk per read, and both renders must give the same
// cues at the same frames and end at the same frame; one in eight plays a
// little in the show's endless mode, which must never run dry.
//
// Most of an input's cost is libopenmpt setting up a module (two of them:
// cue_renderer_open tries the song on a player of its own first), not the
// rendering; the second render and the endless mode are therefore drawn
// for some inputs only, and at most a second of music is rendered in all
// (0.4 + 0.4 + 0.2 s).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/cue_renderer.h"

namespace {

// Songs are cut here: the cues up to it must agree.
constexpr uint64_t song_cap = 2 * uint64_t{module_sample_rate} / 5;
// Reads of at most this many frames hold at most 8 chunk boundaries and
// so at most 8 rows of 32 cues: the renderer's queue of 256 never drops one.
constexpr size_t largest_read = 7 * cue_chunk_frames;
// The endless mode plays this much: several reads, a few chunks each.
constexpr size_t looped_reads = 4;
constexpr size_t looped_read_frames = module_sample_rate / 20;

struct Rendered {
    std::vector<CueEvent> cues;
    uint64_t frames = 0;
    bool ended = false;
};

// The input's own hash: it draws the read sizes and which checks run.
uint32_t hash_of(const uint8_t* data, size_t size)
{
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; i += 1 + size / 4096)
        h = (h ^ data[i]) * 16777619u;
    return h ^ static_cast<uint32_t>(size);
}

// Reads of `first_read` frames, or of varying sizes from `seed` when it is
// not 0.
void render(CueRenderer* r, size_t first_read, uint32_t seed, Rendered* out)
{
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
}

bool same_cue(const CueEvent& a, const CueEvent& b)
{
    return a.frame == b.frame && a.order == b.order && a.pattern == b.pattern && a.row == b.row &&
           a.channel == b.channel && a.value == b.value;
}

// Each cue is a W the scan found on its row, with its value; frames never
// go back, and the cues of one pass of a row come in channel order.
bool cues_match_the_scan(const S3mScan& scan, const std::vector<CueEvent>& cues)
{
    for (size_t i = 0; i < cues.size(); ++i) {
        const CueEvent& c = cues[i];
        if (c.pattern < 0 || static_cast<size_t>(c.pattern) >= scan.patterns.size() || c.row < 0 ||
            c.row >= s3m_pattern_rows)
            return false;
        bool found = false;
        for (const S3mSyncCommand& w : scan.patterns[static_cast<size_t>(c.pattern)][static_cast<size_t>(c.row)].sync)
            found = found || (w.channel == c.channel && w.value == c.value);
        if (!found)
            return false;
        if (i > 0) {
            const CueEvent& b = cues[i - 1];
            if (c.frame < b.frame)
                return false;
            bool same_pass = c.frame == b.frame && c.order == b.order && c.pattern == b.pattern && c.row == b.row;
            if (same_pass && c.channel < b.channel)
                return false;
        }
    }
    return true;
}

void play_looped(const uint8_t* data, size_t size)
{
    std::string error;
    CueRenderer* r = cue_renderer_open(data, size, ModuleEnd::loop, &error);
    if (!r)
        std::abort();  // it opened in the other mode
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
    std::string error;
    CueRenderer* r = cue_renderer_open(data, size, ModuleEnd::stop, &error);
    if (!r)
        return 0;
    uint32_t hash = hash_of(data, size);
    Rendered split;
    render(r, 0, hash | 1, &split);
    if (!cues_match_the_scan(cue_renderer_scan(r), split.cues))
        std::abort();
    cue_renderer_close(r);

    if (hash % 4 == 0) {
        CueRenderer* again = cue_renderer_open(data, size, ModuleEnd::stop, &error);
        if (!again)
            std::abort();  // the same bytes must open the same way
        Rendered whole;
        render(again, cue_chunk_frames, 0, &whole);
        cue_renderer_close(again);
        // Cut at the cap, the one-chunk reads stop exactly there, the others
        // up to a read later: the song may end in that overshoot, not before.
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
    }
    if (hash % 8 == 1)
        play_looped(data, size);
    return 0;
}
