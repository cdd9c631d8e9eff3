// The show from start-up to shut-down: the size question, the shared
// buffers, the display, the music and the scenes in their order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "show/start_point.h"

struct ShowSettings {
    int size = 0;            // 640 or 320 answers the size question; 0 asks
    bool headless = false;   // no window, virtual clock; never asks
    uint32_t seconds_ms = 0; // --seconds: show-time limit in ms, 0 for none
    // --start: where the show starts (a scene, a time of the show, or a
    // scene plus seconds), reached by fast-forwarding what comes before it
    // on the virtual clock. With fast_forward_all the whole show runs that
    // way (--list-scenes).
    StartPoint start;
    bool fast_forward_all = false;
    // Keeps checkpoints as the show plays, so that it can seek (a run on
    // screen, and tests).
    bool record_checkpoints = false;
};

// The scenes in the order of the show, as --start and the logs name them.
constexpr int show_scene_count = 8;
extern const char* const show_scene_names[show_scene_count];

// The scene named `text`, by name (without regard to the case of A..Z) or
// by number (1 to 8); "" when none. (show/scene_names.cpp)
std::string find_show_scene(const std::string& text);

// When each scene of the last run started, in ms of show time.
struct SceneStart {
    std::string scene;
    uint32_t ms = 0;
};
const std::vector<SceneStart>& show_scene_starts();

// Makes ready to play the show once more in the same process (--loop, and
// tests): frees the show's buffers and puts the shared state, the timer and
// the scene count back to a fresh process's. The display stays open.
void prepare_show_again();

// Allocates palette_a, palette_b and palette_c; 1 when an allocation
// failed, 0 on success.
int32_t build_tables();

struct Checkpoint;
// Where a helper making checkpoints ahead of a show sends what it makes:
// each checkpoint as it is taken, each scene's start. nullptr removes it.
void set_checkpoint_sink(void (*sink)(const Checkpoint& checkpoint));
void set_scene_start_sink(void (*sink)(int scene, uint64_t samples));
// What such a helper tells the show (from its own thread): a scene's start
// and the show's end, ahead of the show.
void note_scene_start(int scene, uint64_t samples);
void note_show_end(uint64_t samples);
// The show's time of its last frame once known (0 before).
uint64_t show_end_samples();

// Called once when a late start (--start) lands, before its first frame is
// shown, with the show time asked for (0 for a scene's start: its first
// frame is shown). A capture starts there. nullptr removes it.
void set_late_start_listener(void (*listener)(uint64_t samples));

// Runs the whole show; returns the process exit status: 0 when the show
// ended or was ended by the viewer, non-zero when something it needs
// could not be loaded (the reason goes out through the program's messages).
int run_show(const ShowSettings& settings);
