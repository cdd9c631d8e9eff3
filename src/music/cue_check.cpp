#include "music/cue_check.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr uint64_t frames_per_ms = module_sample_rate / 1000;
// A song that never ends by itself is cut here.
constexpr uint64_t longest_song_frames = uint64_t{60} * 60 * module_sample_rate;
// Rendered per step when the check renders the module itself.
constexpr size_t render_step_frames = 8 * cue_chunk_frames;

// The cues as the check takes them: from a list, or from a renderer as far
// as the show's time has come.
struct CueSource {
    std::vector<CueEvent> cues;
    CueRenderer* renderer = nullptr;
    uint64_t known = 0;  // every cue whose row starts before this is in `cues`
    bool ended = false;  // the song's one pass is over: no more cues
    uint64_t song_frames = 0;
};

void reach(CueSource& s, uint64_t frame)
{
    if (!s.renderer || s.ended || s.known > frame)
        return;
    std::vector<int16_t> samples(2 * render_step_frames);
    while (!s.ended && s.known <= frame) {
        cue_renderer_render(s.renderer, samples.data(), render_step_frames);
        CueEvent cue;
        while (cue_renderer_take(s.renderer, UINT64_MAX, &cue))
            s.cues.push_back(cue);
        s.known = cue_renderer_frames(s.renderer);
        if (cue_renderer_ended(s.renderer) || s.known >= longest_song_frames) {
            s.ended = true;
            s.song_frames = s.known;
        }
    }
}

// The value of music_sync as the scenes see it, and where it came from.
struct Level {
    uint8_t value = 0;
    int cue = -1;      // the cue that stored it; -1 for a scene's own store
    bool seen = true;  // a scene has looked at it since it was stored
};

// A cue overwritten before any scene looked at it.
struct LostCue {
    size_t cue = 0;
    int by_cue = -1;  // the cue that replaced it; -1: the scene's own store
    uint8_t by_value = 0;
};

// The show's clock and music_sync, as the scenes drive them headless: each
// look at the tick count moves time on by a millisecond, each frame shown
// to the next refresh; the cues are delivered as time passes their rows.
struct Show {
    CueSource* source = nullptr;
    const CueCheckSetup* setup = nullptr;
    uint64_t now = 0;  // show frames (48 kHz); the song starts at 0
    size_t next = 0;   // the first cue not yet delivered
    Level level;
    int recorded = -1;  // the last cue recorded as reacted to
    std::vector<LostCue> lost;
    uint64_t limit = UINT64_MAX;
};

void deliver(Show& show)
{
    reach(*show.source, show.now);
    const std::vector<CueEvent>& cues = show.source->cues;
    while (show.next < cues.size() && cues[show.next].frame <= show.now) {
        if (!show.level.seen && show.level.cue >= 0)
            show.lost.push_back(
                {static_cast<size_t>(show.level.cue), static_cast<int>(show.next), cues[show.next].value});
        show.level = {cues[show.next].value, static_cast<int>(show.next), false};
        ++show.next;
    }
}

void advance_to(Show& show, uint64_t frame)
{
    if (frame > show.now)
        show.now = frame;
    deliver(show);
}

// tick_count(): the time in ms, then a millisecond more.
uint32_t tick(Show& show)
{
    uint32_t ms = static_cast<uint32_t>(show.now / frames_per_ms);
    advance_to(show, show.now + frames_per_ms);
    return ms;
}

// A frame shown: the flip waits for the next refresh boundary.
void present(Show& show)
{
    uint64_t rate = static_cast<uint64_t>(show.setup->refresh);
    uint64_t k = show.now * rate / module_sample_rate + 1;
    advance_to(show, (k * module_sample_rate + rate - 1) / rate);
}

uint8_t look(Show& show)
{
    show.level.seen = true;
    return show.level.value;
}

// A scene's own store into music_sync.
void store(Show& show, uint8_t value)
{
    if (!show.level.seen && show.level.cue >= 0)
        show.lost.push_back({static_cast<size_t>(show.level.cue), -1, value});
    show.level = {value, -1, true};
}

void compare_and_store(Show& show, uint8_t expected, uint8_t value)
{
    if (show.level.value == expected)
        store(show, value);
}

// Nothing more can change what the scene sees: every cue of the pass has
// come and it has looked at the last.
bool stalled(const Show& show)
{
    return show.source->ended && show.next == show.source->cues.size() && show.level.seen;
}

// Notes the cue behind the value the scene just acted on (once per cue).
void record(Show& show, SceneCues& scene)
{
    if (show.level.cue < 0 || show.level.cue == show.recorded)
        return;
    show.recorded = show.level.cue;
    const CueEvent& cue = show.source->cues[static_cast<size_t>(show.level.cue)];
    scene.cues.push_back({cue.value, cue.frame, show.now});
}

uint64_t cue_frame(const Show& show)
{
    return show.level.cue >= 0 ? show.source->cues[static_cast<size_t>(show.level.cue)].frame : show.now;
}

// The scene now waits for `value`, having acted on `after` (0: from its start).
void wait_for(Show& show, SceneCues& scene, uint8_t value, uint8_t after)
{
    scene.waits_for = value;
    scene.after = after;
    scene.waiting_since = after == 0 ? scene.start : cue_frame(show);
}

void end_on_cue(Show& show, SceneCues& scene)
{
    record(show, scene);
    scene.ended = true;
    scene.ended_by = "cue " + std::to_string(scene.waits_for);
}

// A loop of a scene goes on while this is false: the scene has ended, or
// can wait no more.
bool stop_waiting(const Show& show, const SceneCues& scene)
{
    return scene.ended || stalled(show);
}

// --- the scenes, as they pace themselves and read the value ---------------

constexpr int fade_steps = 64;

void title_fade_pass(Show& show, uint32_t& last)
{
    for (int poll = 0; poll < fade_steps; ++poll) {
        uint32_t now = tick(show);
        if (now - last <= 14)
            continue;
        last = now;
        present(show);
    }
}

// The logo's reveal (blind), then blocks for 1 (a fade pass), 2 (a frame
// and a fade pass) and 3 (a frame and 64 steps of at least 11 ms, blind,
// then 3 is cleared) each pass, each looking afresh, until 4.
void play_title(Show& show, SceneCues& scene, bool seen[5])
{
    wait_for(show, scene, 4, 0);
    uint32_t start = tick(show);
    int32_t level = 255;
    while (level >= 0) {
        uint32_t now = tick(show);
        present(show);
        level = 255 - static_cast<int32_t>(static_cast<double>(now - start) * static_cast<double>(0.2f));
    }
    uint32_t last = start;
    for (;;) {
        uint8_t v = look(show);
        if (v >= 1 && v <= 3) {
            record(show, scene);
            seen[v] = true;
        }
        if (v == 1)
            title_fade_pass(show, last);
        if (look(show) == 2) {
            record(show, scene);
            seen[2] = true;
            present(show);
            title_fade_pass(show, last);
        }
        if (look(show) == 3) {
            record(show, scene);
            seen[3] = true;
            present(show);
            last = tick(show);
            for (int step = 0; step < fade_steps; ++step) {
                uint32_t now = tick(show);
                while (now - last <= 10)
                    now = tick(show);
                last = now;
                present(show);
            }
            compare_and_store(show, 3, 0);
        }
        present(show);
        if (look(show) == 4) {
            end_on_cue(show, scene);
            return;
        }
        if (stop_waiting(show, scene))
            return;
    }
}

// A fade-in of 64 steps at least 11 ms apart, then its own 5 for the first
// photo; steps at least 17 ms apart advance a photo on each 5 (replaced by
// a marker), a frame every pass; 4 fades out over 64 frames.
void play_gallery(Show& show, SceneCues& scene, int* photos, uint64_t* loop_start)
{
    wait_for(show, scene, 4, 0);
    present(show);
    uint32_t last = tick(show);
    for (int step = 0; step < fade_steps; ++step) {
        while (tick(show) - last <= 10) {
        }
        present(show);
        last = tick(show);
    }
    store(show, 5);
    uint32_t start = tick(show);
    *loop_start = show.now;
    last = start;
    for (;;) {
        tick(show);  // the clock of the scroll
        if (tick(show) - last > 16) {
            if (look(show) == 5) {
                record(show, scene);
                ++*photos;
                compare_and_store(show, 5, 241);
            }
            last = tick(show);
        }
        present(show);
        if (look(show) == 4) {
            end_on_cue(show, scene);
            for (int step = 0; step < fade_steps; ++step)
                present(show);
            return;
        }
        if (stop_waiting(show, scene))
            return;
    }
}

// Six phases, each ended by its own value seen after a frame (9 to 14);
// two white frames before phases 2, 3 and 4.
void play_tunnel(Show& show, SceneCues& scene)
{
    store(show, 0);
    uint32_t last = tick(show);
    for (int phase = 0; phase < 6; ++phase) {
        uint8_t ending = static_cast<uint8_t>(9 + phase);
        wait_for(show, scene, ending, phase == 0 ? 0 : static_cast<uint8_t>(ending - 1));
        if (phase >= 2 && phase <= 4) {
            present(show);
            present(show);
        }
        uint32_t interval = phase == 5 ? 20 : 14;
        for (;;) {
            if (tick(show) - last > interval)
                last = tick(show);
            present(show);
            if (look(show) == ending)
                break;
            if (stop_waiting(show, scene))
                return;
        }
        if (phase < 5)
            record(show, scene);
    }
    end_on_cue(show, scene);
}

// First phase: 1 changes a little, 2 the texture (and clears the value), 3
// leads to the second phase, which only 4 ends; other values do nothing.
void play_rotating_texture(Show& show, SceneCues& scene, uint64_t* three_seen)
{
    store(show, 0);
    wait_for(show, scene, 3, 0);
    uint32_t last = tick(show);
    for (;;) {
        if (tick(show) - last > 14)
            last = tick(show);
        present(show);
        uint8_t v = look(show);
        if (v == 1) {
            record(show, scene);
        } else if (v == 2) {
            record(show, scene);
            store(show, 0);
            last = tick(show);
        } else if (v == 3) {
            record(show, scene);
            *three_seen = show.now;
            break;
        }
        if (stop_waiting(show, scene))
            return;
    }
    wait_for(show, scene, 4, 3);
    while (look(show) != 4) {
        if (stop_waiting(show, scene))
            return;
        if (tick(show) - last > 14) {
            present(show);
            last = tick(show);
        }
    }
    end_on_cue(show, scene);
}

// A frame at most every 15 ms; a change of the value to 9 ends it.
void play_glyph_tunnel(Show& show, SceneCues& scene)
{
    store(show, 0);
    wait_for(show, scene, 9, 0);
    uint8_t last_seen = 0;
    uint32_t last = tick(show);
    for (;;) {
        if (stop_waiting(show, scene))
            return;
        if (tick(show) - last <= 14)
            continue;
        uint8_t v = look(show);
        if (v != last_seen) {
            if (v == 9) {
                end_on_cue(show, scene);
                return;
            }
            last_seen = v;
        }
        present(show);
        last = tick(show);
    }
}

// A frame each pass; 5, or the clock past the camera track's end, ends it.
void play_object(Show& show, SceneCues& scene)
{
    store(show, 0);
    wait_for(show, scene, 5, 0);
    uint32_t start = tick(show);
    const uint32_t track_ms = show.setup->object_track_ms;
    for (;;) {
        uint32_t elapsed = tick(show) - start;
        bool track_over = track_ms != 0 && elapsed >= track_ms;
        if (track_over) {
            scene.ended = true;
            scene.ended_by = "camera track";
            return;
        }
        if (look(show) == 5) {
            end_on_cue(show, scene);
            return;
        }
        if (track_ms == 0 && stalled(show))
            return;
        present(show);
    }
}

// Steps more than 10 ms apart, each shown; 5 ends it.
void play_window(Show& show, SceneCues& scene)
{
    uint32_t last = tick(show);
    store(show, 0);
    wait_for(show, scene, 5, 0);
    for (;;) {
        if (tick(show) - last > 10) {
            last = tick(show);
            present(show);
        }
        if (look(show) == 5) {
            end_on_cue(show, scene);
            return;
        }
        if (stop_waiting(show, scene))
            return;
    }
}

// --- what the report says --------------------------------------------------

std::string two_digits(unsigned n)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02u", n);
    return text;
}

}  // namespace

const char* cue_scene_phrase(const std::string& scene)
{
    if (scene == "title")
        return "the title";
    if (scene == "gallery")
        return "the gallery";
    if (scene == "tunnel")
        return "the tunnel";
    if (scene == "rotating-texture")
        return "the rotating texture";
    if (scene == "glyph-tunnel")
        return "the glyph tunnel";
    if (scene == "object")
        return "the object scene";
    if (scene == "window")
        return "the window scene";
    return "the closing scene";
}

namespace {

// The scene before that took the cue at `frame` of value `value`, if one did.
const char* taken_by(const std::vector<SceneCues>& scenes, uint64_t frame, uint8_t value)
{
    for (const SceneCues& scene : scenes) {
        for (const SceneCue& cue : scene.cues) {
            if (cue.at == frame && cue.value == value)
                return scene.scene;
        }
    }
    return nullptr;
}

// Why the cue the scene waits for never reaches it, after the scenes
// `before` it. `since` says from when it waits ("after cue 11", "from its
// start").
std::string fault_of(const Show& show, const std::vector<SceneCues>& before, const SceneCues& scene,
                     const std::string& since)
{
    const std::vector<CueEvent>& cues = show.source->cues;
    std::string text = std::string(cue_scene_phrase(scene.scene)) + " waits for cue " +
                       std::to_string(scene.waits_for) + " " + since + " (at " + song_time_text(scene.waiting_since) +
                       " in the song), and the module";
    // One that came while it waited but was overwritten before it looked.
    for (const LostCue& lost : show.lost) {
        const CueEvent& cue = cues[lost.cue];
        if (cue.value != scene.waits_for || cue.frame < scene.waiting_since)
            continue;
        if (lost.by_cue >= 0 && lost.by_value == scene.waits_for)
            continue;  // the same value again: that one stands
        text += "'s cue " + std::to_string(cue.value) + " at " + song_time_text(cue.frame) + " is ";
        if (lost.by_cue >= 0)
            text += "replaced by cue " + std::to_string(lost.by_value) + " at " +
                    song_time_text(cues[static_cast<size_t>(lost.by_cue)].frame) +
                    " before the scene looks (a cue holds only until the next)";
        else
            text += "overwritten by the scene's own value " + std::to_string(lost.by_value) + " before it looks";
        return text;
    }
    const CueEvent* earlier = nullptr;
    for (const CueEvent& cue : cues) {
        if (cue.value == scene.waits_for && cue.frame <= scene.waiting_since)
            earlier = &cue;
    }
    if (!earlier)
        return text + " has none";
    text += " has none after " + std::string(scene.after != 0 ? "it" : "that") + " (its ";
    const std::string which = "cue " + std::to_string(earlier->value) + " at " + song_time_text(earlier->frame);
    if (const char* owner = taken_by(before, earlier->frame, earlier->value))
        return text + "last, " + which + ", is " + cue_scene_phrase(owner) + "'s)";
    return text + which + " comes before)";
}

std::string fault_of(const Show& show, const std::vector<SceneCues>& before, const SceneCues& scene)
{
    return fault_of(show, before, scene,
                    scene.after != 0 ? "after cue " + std::to_string(scene.after) : "from its start");
}

// Seconds with a tenth: "2.5".
std::string seconds_text(uint64_t frames)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(frames) / module_sample_rate);
    return text;
}

const char* const show_order[] = {"title", "gallery", "tunnel", "rotating-texture", "glyph-tunnel",
                                  "object", "window", "closing"};

void add_notes(SceneCues& scene, const bool title_seen[5], int photos, uint64_t gallery_loop_start,
               uint64_t three_seen)
{
    const std::string name = scene.scene;
    if (name == "title" && scene.ended) {
        const char* what[] = {"", "the logo never fades out", "the \"presents\" picture never shows",
                              "the full-screen picture never shows"};
        for (int v = 1; v <= 3; ++v) {
            if (!title_seen[v])
                scene.notes.push_back("the title sees no cue " + std::to_string(v) + ": " + what[v]);
        }
    }
    if (name == "gallery" && scene.ended) {
        if (photos < 11)
            scene.notes.push_back("the gallery brings in " + std::to_string(std::min(photos, 11)) +
                                  " of its 11 photos: it brings the first itself, and each cue 5 it sees the next");
        // The background's last column is reached 41.11 s after the photos
        // begin; the 4 seen later shows it standing still.
        uint64_t end_seen = scene.cues.empty() ? 0 : scene.cues.back().seen;
        if (end_seen > gallery_loop_start + 41110 * frames_per_ms)
            scene.notes.push_back("the gallery's background stops scrolling 41.1 s after its photos begin (at " +
                                  song_time_text(gallery_loop_start + 41110 * frames_per_ms) +
                                  "), before its cue 4");
    }
    if (name == "rotating-texture" && scene.ended && three_seen != 0) {
        uint64_t end_seen = scene.cues.back().seen;
        if (end_seen > three_seen + 2500 * frames_per_ms)
            scene.notes.push_back("the rotating texture goes dark about 2.5 s after its cue 3, and its cue 4 comes " +
                                  seconds_text(end_seen - three_seen) + " s after it");
    }
    if (name == "object" && scene.ended_by == "camera track")
        scene.notes.push_back("the object scene's camera track ends it before a cue 5 comes; the next 5 ends the "
                              "window scene instead");
}

}  // namespace

std::string song_time_text(uint64_t frames)
{
    uint64_t ms = (frames + frames_per_ms / 2) / frames_per_ms;
    std::string text = std::to_string(ms / 60000) + ":" + two_digits(static_cast<unsigned>(ms / 1000 % 60));
    unsigned fraction = static_cast<unsigned>(ms % 1000);
    if (fraction != 0) {
        char digits[8];
        std::snprintf(digits, sizeof digits, ".%03u", fraction);
        std::string part = digits;
        while (part.back() == '0')
            part.pop_back();
        text += part;
    }
    return text;
}

namespace {

CueCheckReport play_show(CueSource& source, const CueCheckSetup& setup)
{
    Show show;
    show.source = &source;
    show.setup = &setup;
    if (setup.until_ms != 0 && setup.until_scene < 0)
        show.limit = setup.until_ms * frames_per_ms;
    CueCheckReport report;
    bool title_seen[5] = {};
    int photos = 0;
    uint64_t gallery_loop_start = 0;
    uint64_t three_seen = 0;
    for (int i = 0; i < 8; ++i) {
        SceneCues scene;
        scene.scene = show_order[i];
        scene.start = show.now;
        if (i == setup.until_scene && setup.until_ms != 0)
            show.limit = show.now + setup.until_ms * frames_per_ms;
        if (show.now >= show.limit) {
            report.bounded = true;
            break;
        }
        switch (i) {
        case 0: play_title(show, scene, title_seen); break;
        case 1: play_gallery(show, scene, &photos, &gallery_loop_start); break;
        case 2: play_tunnel(show, scene); break;
        case 3: play_rotating_texture(show, scene, &three_seen); break;
        case 4: play_glyph_tunnel(show, scene); break;
        case 5: play_object(show, scene); break;
        case 6: play_window(show, scene); break;
        default:
            // It ends when its text has passed, whatever the music does.
            scene.ended = true;
            break;
        }
        scene.end = show.now;
        if (!scene.ended) {
            scene.waits_for_ever = true;
            if (i == 5) {
                // Without a known camera track the object scene ends on it
                // some time, and the window scene then waits for the 5.
                scene.ended = true;
                scene.ended_by = "camera track";
                report.scenes.push_back(std::move(scene));
                SceneCues window;
                window.scene = show_order[6];
                window.start = show.now;
                window.end = show.now;
                window.waits_for_ever = true;
                window.waits_for = 5;
                window.waiting_since = report.scenes.back().start;
                window.fault =
                    fault_of(show, report.scenes, window, "after the object scene's camera track, which starts");
                report.scenes.back().waits_for_ever = false;
                report.scenes.push_back(std::move(window));
                break;
            }
            scene.fault = fault_of(show, report.scenes, scene);
            report.scenes.push_back(std::move(scene));
            break;
        }
        add_notes(scene, title_seen, photos, gallery_loop_start, three_seen);
        report.scenes.push_back(std::move(scene));
    }
    report.ok = report.scenes.empty() || !report.scenes.back().waits_for_ever;
    reach(source, show.now);
    report.song_frames = source.ended ? source.song_frames : source.known;
    return report;
}

// "5 at 0:18.24, 4 at 0:51.84"; a run of three or more of one value as
// "11 x 5 from 0:18.24 to 0:47.04".
std::string cues_text(const std::vector<SceneCue>& cues)
{
    std::string text;
    for (size_t i = 0; i < cues.size();) {
        size_t j = i;
        while (j + 1 < cues.size() && cues[j + 1].value == cues[i].value)
            ++j;
        if (!text.empty())
            text += ", ";
        if (j - i >= 2) {
            text += std::to_string(j - i + 1) + " x " + std::to_string(cues[i].value) + " from " +
                    song_time_text(cues[i].at) + " to " + song_time_text(cues[j].at);
            i = j + 1;
        } else {
            text += std::to_string(cues[i].value) + " at " + song_time_text(cues[i].at);
            ++i;
        }
    }
    return text;
}

}  // namespace

CueCheckReport check_cues(const std::vector<CueEvent>& cues, uint64_t song_frames, const CueCheckSetup& setup)
{
    CueSource source;
    source.cues = cues;
    source.known = UINT64_MAX;
    source.ended = true;
    source.song_frames = song_frames;
    return play_show(source, setup);
}

bool check_module_cues(const uint8_t* module, size_t size, const CueCheckSetup& setup, CueCheckReport* report,
                       std::string* error)
{
    CueSource source;
    source.renderer = cue_renderer_open(module, size, ModuleEnd::stop, error);
    if (!source.renderer)
        return false;
    cue_renderer_set_silent(source.renderer, true);
    *report = play_show(source, setup);
    cue_renderer_close(source.renderer);
    return true;
}

bool check_module_cues(const uint8_t* module, size_t size, std::vector<std::string>* faults,
                       uint32_t object_track_ms)
{
    faults->clear();
    CueCheckSetup setup;
    setup.object_track_ms = object_track_ms;
    CueCheckReport report;
    std::string error;
    if (!check_module_cues(module, size, setup, &report, &error)) {
        faults->push_back(error);
        return false;
    }
    for (const SceneCues& scene : report.scenes) {
        if (!scene.fault.empty())
            faults->push_back(scene.fault);
    }
    return faults->empty();
}

std::string cue_check_text(const CueCheckReport& report)
{
    char line[64];
    std::snprintf(line, sizeof line, "%-17s %-10s %s\n", "scene", "starts", "cues it takes");
    std::string text = line;
    for (const SceneCues& scene : report.scenes) {
        std::snprintf(line, sizeof line, "%-17s %-10s ", scene.scene, song_time_text(scene.start).c_str());
        std::string what;
        std::vector<SceneCue> taken = scene.cues;
        SceneCue last;
        bool on_cue = scene.ended && scene.ended_by.rfind("cue ", 0) == 0 && !taken.empty();
        if (on_cue) {
            last = taken.back();
            taken.pop_back();
        }
        what = cues_text(taken);
        if (!what.empty())
            what += "; ";
        if (on_cue)
            what += "ends on " + std::to_string(last.value) + " at " + song_time_text(last.at);
        else if (scene.ended_by == "camera track")
            what += scene.waits_for_ever || report.scenes.back().waits_for_ever
                        ? "ends on its camera track (its end not known here)"
                        : "ends on its camera track at " + song_time_text(scene.end);
        else if (scene.waits_for_ever)
            what += "waits for " + std::to_string(scene.waits_for) + " for ever";
        else if (!scene.ended)
            what += "still waits for " + std::to_string(scene.waits_for) + " when the run ends";
        else
            what += "needs no cue";
        text += line + what + "\n";
        for (const std::string& note : scene.notes)
            text += "  note: " + note + "\n";
    }
    if (report.ok && report.bounded)
        text += "every scene the run reaches gets the cues it waits for\n";
    else if (report.ok)
        text += "every scene gets the cues it waits for\n";
    else
        text += "the show would wait for ever: " + report.scenes.back().fault + "\n";
    return text;
}
