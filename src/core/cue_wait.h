// What the running scene waits for, and the guard of a headless run: a
// scene that has waited for its cue longer than the song lasts (with a
// margin) will not get it, since the song loops and every cue it has comes
// again within one pass; the guard then asks the show to end.
#pragma once

#include <cstdint>

// Called by a scene when it starts to wait for cue `cue`, having taken
// `after` (0: from the scene's start); the wait counts from now. A scene
// that ends by itself notes nothing.
void note_scene_waits_for(uint8_t cue, uint8_t after);
// Called by the show before each scene: nothing is waited for.
void clear_scene_wait();

uint8_t scene_wait_cue();    // 0: the scene waits for no cue
uint8_t scene_wait_after();
uint32_t scene_wait_since_ms();

// With a limit (ms; 0: none), the pump ends a wait that has lasted longer:
// it sets stop_requested and calls `hook` once (the show names the scene
// and its cue, and stops the music).
void set_cue_wait_limit(uint32_t ms, void (*hook)());
uint32_t cue_wait_limit();
// The guard has ended the run.
bool cue_wait_limit_reached();

// Called by the pump with the show's time.
void check_cue_wait(uint32_t now_ms);
