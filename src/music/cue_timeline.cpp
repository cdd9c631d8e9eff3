/*
 * Keeps a growing list of the song's rows and cues by rendering it ahead, muted. Rendering goes
 * through render_to, where the row listener appends to the rows and the renderer's queue is
 * drained into the cues; lookups then search both lists by start frame. One mutex guards the lists
 * and the renderer, so a background extension and a reader can share a timeline. Lookups never
 * render: reach or extend to the wanted frame first.
 */
#include "music/cue_timeline.h"

#include <algorithm>
#include <mutex>

namespace {

// One step of an extension: a second of song.
constexpr uint64_t step_frames = module_sample_rate;

}  // namespace

struct CueTimeline {
    std::mutex lock;
    CueRenderer* renderer = nullptr;
    std::vector<RowPass> rows;
    std::vector<CueEvent> cues;
};

namespace {

// Runs inside render_to with the mutex already held, so it must not lock it again.
void note_row(void* context, const RowPass& pass)
{
    static_cast<CueTimeline*>(context)->rows.push_back(pass);
}

// Renders whole chunks up to frame `frame`; the lock is held.
void render_to(CueTimeline* t, uint64_t frame)
{
    int16_t samples[2 * cue_chunk_frames];
    // Goes on while equal, so the chunk that holds `frame` is rendered too: asked for 480, it
    // stops at 720.
    while (cue_renderer_frames(t->renderer) <= frame && !cue_renderer_ended(t->renderer)) {
        cue_renderer_render(t->renderer, samples, cue_chunk_frames);
        CueEvent event;
        // Emptied after every chunk, because the renderer's fixed queue drops its oldest cues when
        // full.
        while (cue_renderer_take(t->renderer, UINT64_MAX, &event))
            t->cues.push_back(event);
    }
}

}  // namespace

CueTimeline* cue_timeline_open(const uint8_t* module, size_t size, std::string* error)
{
    CueRenderer* renderer = cue_renderer_open(module, size, ModuleEnd::loop, error);
    if (!renderer)
        return nullptr;
    auto* timeline = new CueTimeline;
    timeline->renderer = renderer;
    cue_renderer_set_silent(renderer, true);
    cue_renderer_set_row_listener(renderer, note_row, timeline);
    return timeline;
}

// Takes no lock, so a background extension must have returned before this is called.
void cue_timeline_close(CueTimeline* timeline)
{
    if (!timeline)
        return;
    cue_renderer_close(timeline->renderer);
    delete timeline;
}

void cue_timeline_reach(CueTimeline* timeline, uint64_t frame)
{
    std::lock_guard<std::mutex> hold(timeline->lock);
    render_to(timeline, frame);
}

uint64_t cue_timeline_known(CueTimeline* timeline)
{
    std::lock_guard<std::mutex> hold(timeline->lock);
    return cue_renderer_frames(timeline->renderer);
}

bool cue_timeline_row_at(CueTimeline* timeline, uint64_t frame, RowPass* row)
{
    std::lock_guard<std::mutex> hold(timeline->lock);
    auto after = std::upper_bound(timeline->rows.begin(), timeline->rows.end(), frame,
                                  [](uint64_t f, const RowPass& pass) { return f < pass.start; });
    // No row starts at or before `frame`, so there is no predecessor to step back to.
    if (after == timeline->rows.begin())
        return false;
    *row = *(after - 1);
    return true;
}

void cue_timeline_cues(CueTimeline* timeline, uint64_t from, uint64_t before, std::vector<CueEvent>* cues)
{
    std::lock_guard<std::mutex> hold(timeline->lock);
    auto first = std::lower_bound(timeline->cues.begin(), timeline->cues.end(), from,
                                  [](const CueEvent& cue, uint64_t f) { return cue.frame < f; });
    for (auto it = first; it != timeline->cues.end() && it->frame < before; ++it)
        cues->push_back(*it);
}

void cue_timeline_extend_in_steps(CueTimeline* timeline, uint64_t frame, const std::atomic<bool>* stop)
{
    for (;;) {
        if (stop->load())
            return;
        // Released at the end of each pass, which lets readers in between steps; `stop` is
        // likewise noticed only between steps.
        std::lock_guard<std::mutex> hold(timeline->lock);
        uint64_t known = cue_renderer_frames(timeline->renderer);
        if (known > frame || cue_renderer_ended(timeline->renderer))
            return;
        render_to(timeline, std::min(frame, known + step_frames));
    }
}
