// What the show's scenes wait for, played against a module's cues: the
// scenes in the order of the show, each reacting to the value of the last
// cue as it does (values it ignores, values it needs in order, the value
// it clears when it starts, the blind spells of its fades in which a cue
// can be overwritten before it looks), on the headless show's clock: a
// millisecond per look at the clock, a refresh per frame shown. The song
// is played once from its start, to its end or its first jump back; a
// scene whose cue does not come in that pass is a fault, even though the
// show would loop the song.
//
// The values and timings are the scenes' own (src/scenes/); the music
// floor holds this copy of them so that the cue tool, the pack tool and
// the show's data check tell the same, and a test plays it against the
// whole show's scene log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "music/cue_renderer.h"

struct CueCheckSetup {
    int refresh = 60;  // frames per second of the show's clock
    // When the object scene's camera track ends it, in ms after its start;
    // 0 when not known: the scene then ends only on its cue 5, which never
    // passes a module the track would fail (a track that ends earlier only
    // makes the window scene take the 5 sooner).
    uint32_t object_track_ms = 0;
    // The run is over here (--seconds), in ms of show time: a scene that
    // starts later is not checked (one that starts before is, to its end).
    // With `until_scene` >= 0 the time counts from that scene's start (a
    // run that starts there).
    uint64_t until_ms = 0;  // 0: no bound
    int until_scene = -1;
};

// One cue a scene reacted to.
struct SceneCue {
    uint8_t value = 0;
    uint64_t at = 0;    // the cue's song frame (48 kHz; the show's time too)
    uint64_t seen = 0;  // when the scene saw it
};

struct SceneCues {
    const char* scene = "";  // "title", "gallery", ... as the show names them
    uint64_t start = 0;      // show frames (48 kHz)
    bool ended = false;
    uint64_t end = 0;        // when the next scene starts (a fade-out included)
    std::string ended_by;    // "cue 4", "camera track", "" (no cue needed)
    std::vector<SceneCue> cues;  // what it reacted to, in order, the end included
    // The scene never ends: the cue it waits for, the one before it (0:
    // none, the wait began at the scene's start), and when the wait began.
    bool waits_for_ever = false;
    uint8_t waits_for = 0;
    uint8_t after = 0;
    uint64_t waiting_since = 0;
    std::string fault;               // one sentence, when it waits for ever
    std::vector<std::string> notes;  // what looks wrong but ends
};

struct CueCheckReport {
    // The scenes that start, in order; the last is the one that waits for
    // ever, or the closing scene (which needs no cue), or the last to start
    // before the bound.
    std::vector<SceneCues> scenes;
    uint64_t song_frames = 0;  // one pass of the song
    bool ok = false;           // every scene that starts ends
    bool bounded = false;      // the scenes from CueCheckSetup::until_ms on were left out
};

// The show's scenes against `cues` (in play order, as the cue renderer
// finds them in one pass of `song_frames` frames).
CueCheckReport check_cues(const std::vector<CueEvent>& cues, uint64_t song_frames, const CueCheckSetup& setup);

// The same, rendering the module once as far as the check needs it (to
// the song's end at most, and an hour). False with a reason when the
// module cannot be played.
bool check_module_cues(const uint8_t* module, size_t size, const CueCheckSetup& setup, CueCheckReport* report,
                       std::string* error);

// For the pack tool: true when every scene of the show gets the cues it
// waits for; otherwise false with one line per fault in *faults (why the
// module cannot be played, or which scene waits for which cue).
bool check_module_cues(const uint8_t* module, size_t size, std::vector<std::string>* faults,
                       uint32_t object_track_ms = 0);

// The report as the cue tool prints it: a line per scene (its start, the
// cues it reacted to, what ended it), its notes, and a last line with the
// verdict.
std::string cue_check_text(const CueCheckReport& report);

// A time of the song as the messages give it: 1:23.4, 0:05.76, 2:00.
std::string song_time_text(uint64_t frames);

// A scene as a sentence names it: "tunnel" is "the tunnel", "object" "the
// object scene".
const char* cue_scene_phrase(const std::string& scene);
