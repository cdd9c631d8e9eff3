#include "music/cue_renderer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "music/row_tracker.h"

namespace {

// Queued cues wait in a fixed ring, so that rendering on the audio thread
// never allocates. A row rarely holds more than a few commands and the
// queue is emptied at least once per audio buffer; should it ever
// overflow, the oldest cues are dropped.
constexpr size_t queue_capacity = 256;

}  // namespace

struct CueRenderer {
    ModulePlayer* player = nullptr;
    S3mScan scan;
    RowTracker tracker;
    uint64_t frames = 0;
    bool ended = false;
    CueEvent queue[queue_capacity];
    size_t queue_first = 0;
    size_t queue_count = 0;
    CueRowListener row_listener = nullptr;
    void* row_context = nullptr;
};

namespace {

void enqueue(CueRenderer* r, const CueEvent& event)
{
    if (r->queue_count == queue_capacity) {
        r->queue_first = (r->queue_first + 1) % queue_capacity;
        --r->queue_count;
    }
    r->queue[(r->queue_first + r->queue_count) % queue_capacity] = event;
    ++r->queue_count;
}

void queue_row(CueRenderer* r, const RowPass& pass)
{
    if (r->row_listener)
        r->row_listener(r->row_context, pass);
    if (pass.pattern < 0 || static_cast<size_t>(pass.pattern) >= r->scan.patterns.size())
        return;
    const S3mRowInfo& info = r->scan.patterns[static_cast<size_t>(pass.pattern)][static_cast<size_t>(pass.row)];
    for (const S3mSyncCommand& command : info.sync)
        enqueue(r, {pass.start, pass.order, pass.pattern, pass.row, command.channel, command.value});
}

// Renders up to the next chunk boundary (or fewer frames when asked), and
// looks at the position when the boundary is reached.
//
// Never at the song's end: by then the player stands where the jump or
// break that ended the song leads, a row that does not sound again, and
// whether that end falls on a boundary or inside a read depends on how
// the reads are split. Nothing is lost: a row lasts at least one tick, 470
// frames at the fastest tempo (255), longer than a chunk, so the song's
// last row has been seen at a boundary before the song ends.
size_t render_piece(CueRenderer* r, int16_t* samples, size_t frames)
{
    uint64_t to_boundary = cue_chunk_frames - r->frames % cue_chunk_frames;
    size_t want = static_cast<size_t>(std::min<uint64_t>(frames, to_boundary));
    size_t got = module_player_render(r->player, samples, want);
    uint64_t chunk_start = r->frames - (r->frames % cue_chunk_frames);
    r->frames += got;
    if (got < want)
        r->ended = true;
    bool at_boundary = r->frames % cue_chunk_frames == 0;
    if (got > 0 && at_boundary && !r->ended) {
        RowPass pass;
        if (row_tracker_observe(r->tracker, r->frames, r->frames - chunk_start, module_player_position(r->player),
                                r->scan, &pass))
            queue_row(r, pass);
    }
    return got;
}

// Whether the song gives any sound at all: one whose order list starts
// with its end marker, or holds only markers, renders nothing from the
// start, not even in the endless mode (however long the player says its
// other parts last). Tried on a player of its own, so that the one that
// plays starts untouched.
bool plays_something(const std::vector<uint8_t>& blanked)
{
    return module_plays_from_start(blanked.data(), blanked.size());
}

}  // namespace

CueRenderer* cue_renderer_open(const uint8_t* data, size_t size, ModuleEnd end, std::string* error)
{
    auto* r = new CueRenderer;
    std::vector<uint8_t> blanked;
    if (!scan_s3m(data, size, &r->scan, &blanked, error)) {
        delete r;
        return nullptr;
    }
    r->player = module_player_open(blanked.data(), blanked.size(), end, nullptr, error);
    if (!r->player) {
        delete r;
        return nullptr;
    }
    if (!plays_something(blanked)) {
        *error = "it plays no pattern (its order list names none that can be played)";
        cue_renderer_close(r);
        return nullptr;
    }
    return r;
}

void cue_renderer_close(CueRenderer* renderer)
{
    if (!renderer)
        return;
    module_player_close(renderer->player);
    delete renderer;
}

size_t cue_renderer_render(CueRenderer* r, int16_t* samples, size_t frames)
{
    size_t done = 0;
    while (done < frames && !r->ended)
        done += render_piece(r, samples + 2 * done, frames - done);
    if (done < frames)
        std::memset(samples + 2 * done, 0, (frames - done) * 2 * sizeof(int16_t));
    return done;
}

uint64_t cue_renderer_frames(const CueRenderer* renderer)
{
    return renderer->frames;
}

bool cue_renderer_ended(const CueRenderer* renderer)
{
    return renderer->ended;
}

bool cue_renderer_take(CueRenderer* r, uint64_t before, CueEvent* event)
{
    if (r->queue_count == 0 || r->queue[r->queue_first].frame >= before)
        return false;
    *event = r->queue[r->queue_first];
    r->queue_first = (r->queue_first + 1) % queue_capacity;
    --r->queue_count;
    return true;
}

double cue_renderer_length_seconds(CueRenderer* renderer)
{
    return renderer ? module_player_length_seconds(renderer->player) : 0.0;
}

void cue_renderer_set_silent(CueRenderer* renderer, bool silent)
{
    module_player_set_silent(renderer->player, silent);
}

void cue_renderer_set_row_listener(CueRenderer* renderer, CueRowListener listener, void* context)
{
    renderer->row_listener = listener;
    renderer->row_context = context;
}

bool cue_renderer_seek(CueRenderer* r, const RowPass& row, uint64_t frame)
{
    if (frame < row.start || !module_player_seek(r->player, row.order, row.row))
        return false;
    r->ended = false;
    r->queue_first = 0;
    r->queue_count = 0;
    r->tracker = RowTracker();
    // From the row's start: the chunks fall where a renderer from the
    // song's start has them.
    r->frames = row.start;
    CueRowListener listener = r->row_listener;
    r->row_listener = nullptr;
    bool silent = module_player_is_silent(r->player);
    module_player_set_silent(r->player, true);
    int16_t samples[2 * cue_chunk_frames];
    while (r->frames < frame && !r->ended) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(frame - r->frames, cue_chunk_frames));
        render_piece(r, samples, n);
    }
    module_player_set_silent(r->player, silent);
    r->row_listener = listener;
    r->queue_first = 0;
    r->queue_count = 0;
    return !r->ended;
}

const S3mScan& cue_renderer_scan(const CueRenderer* renderer)
{
    return renderer->scan;
}
