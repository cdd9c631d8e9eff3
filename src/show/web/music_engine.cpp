// The page's music engine: the cue renderer and libopenmpt in a WebAssembly
// module of their own, which the page's music worker runs away from the
// show's thread. It renders the song exactly as the show's own renderer
// does (the same cue renderer, settings and chunks), so the worker can
// take over the song at any frame and find the same cues at the same
// frames. Blocks come out as two float channels for the audio worklet.
#include <emscripten.h>

#include <cstdint>
#include <string>
#include <vector>

#include "music/cue_renderer.h"

namespace {

constexpr int most_block_frames = 8192;

CueRenderer* renderer = nullptr;
std::string error_text;
std::vector<int16_t> samples(2 * most_block_frames);
std::vector<float> channels(2 * most_block_frames);
CueEvent taken;

}  // namespace

extern "C" {

// Opens the module file's `size` bytes at `bytes`; 0 on failure, with the
// reason in engine_error().
EMSCRIPTEN_KEEPALIVE int engine_open(const uint8_t* bytes, int size)
{
    cue_renderer_close(renderer);
    renderer = cue_renderer_open(bytes, static_cast<size_t>(size), ModuleEnd::loop, &error_text);
    return renderer ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const char* engine_error()
{
    return error_text.c_str();
}

// Renders the song's first `frames` frames unheard: the show has played
// them already, and their cues are its own.
EMSCRIPTEN_KEEPALIVE void engine_skip(double frames)
{
    if (!renderer)
        return;
    auto left = static_cast<uint64_t>(frames);
    while (left > 0) {
        size_t n = static_cast<size_t>(left < most_block_frames ? left : most_block_frames);
        cue_renderer_render(renderer, samples.data(), n);
        left -= n;
    }
    while (cue_renderer_take(renderer, UINT64_MAX, &taken)) {
    }
}

// Goes to song frame `frame` through the row that holds it (its order,
// row and start frame, from the song's timeline): the player jumps to the
// row and renders unheard from there, instead of from the song's start.
// The cues found on the way are dropped; so are those found later by the
// page, which takes a seeking show's cues from its own timeline. 0 when
// the player cannot go there.
EMSCRIPTEN_KEEPALIVE int engine_seek(int order, int row, double row_start, double frame)
{
    if (!renderer)
        return 0;
    RowPass pass;
    pass.order = order;
    pass.row = row;
    pass.start = static_cast<uint64_t>(row_start);
    if (!cue_renderer_seek(renderer, pass, static_cast<uint64_t>(frame)))
        return 0;
    while (cue_renderer_take(renderer, UINT64_MAX, &taken)) {
    }
    return 1;
}

// Renders the next `frames` frames (at most 8192): the left channel's
// floats, then the right's, at the pointer returned; none when no song is
// open.
EMSCRIPTEN_KEEPALIVE float* engine_render(int frames)
{
    if (!renderer || frames <= 0 || frames > most_block_frames)
        return nullptr;
    cue_renderer_render(renderer, samples.data(), static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        channels[static_cast<size_t>(i)] = samples[2 * static_cast<size_t>(i)] / 32768.0f;
        channels[static_cast<size_t>(frames + i)] = samples[2 * static_cast<size_t>(i) + 1] / 32768.0f;
    }
    return channels.data();
}

// The oldest cue found and not yet taken: its value, with its frame in
// engine_cue_frame(); -1 when there is none.
EMSCRIPTEN_KEEPALIVE int engine_take_cue()
{
    if (!renderer || !cue_renderer_take(renderer, UINT64_MAX, &taken))
        return -1;
    return taken.value;
}

EMSCRIPTEN_KEEPALIVE double engine_cue_frame()
{
    return static_cast<double>(taken.frame);
}

EMSCRIPTEN_KEEPALIVE void engine_close()
{
    cue_renderer_close(renderer);
    renderer = nullptr;
}

}  // extern "C"
