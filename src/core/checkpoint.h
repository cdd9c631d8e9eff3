// Checkpoints: the show's whole state at one moment, to go back to or
// forward from (a seek). The moment is the top of a pass of a scene's loop,
// where all that the scene carries from pass to pass is in its state
// struct; a scene resumed there goes on as if it had never stopped.
//
// The state is the shared state (state.h), the frame last presented,
// the timer, the scene log's scene, the music's position and the scene's
// own struct, written in that order into one byte string.
#pragma once

#include <cstdint>
#include <vector>

// The scenes write and read their parts through these.
#include "platform/state_stream.h"

struct Checkpoint {
    int scene = -1;             // the scene's place in the show, 0 to 7
    uint64_t samples = 0;       // the show's time (virtual_clock.h)
    uint64_t scene_frames = 0;  // frames the scene had presented by then
    std::vector<uint8_t> state;
};

// A scene's own part of a checkpoint: its struct, the buffers it owns
// that change as it plays, and nothing it loads again (pictures, tables).
// restore runs after the scene has loaded what it reads; false when the
// bytes do not fit.
struct SceneState {
    void (*save)(StateWriter& writer);
    bool (*restore)(StateReader& reader);
};

// Called by the show before it runs each scene: its place and its state.
void set_running_scene(int scene, const SceneState* state);
int running_scene();

// Called by presentation for each frame a scene presents.
void count_scene_frame();
uint64_t scene_frames_presented();

// Called by each scene at the top of every pass of its loops, where its
// struct holds everything it carries to the next pass.
void scene_pass_point();
// The show's store of checkpoints listens here (nullptr: none).
void set_pass_point_listener(void (*listener)());

// The state now, for the scene running.
void capture_checkpoint(Checkpoint* checkpoint);

// The next resume_scene() puts the show back to `checkpoint` (kept by the
// caller until then); nullptr cancels.
void arm_resume(const Checkpoint* checkpoint);
bool resume_armed();

// Called by a scene's run function once it has loaded what it reads: true
// when the show resumes in this scene from an armed checkpoint, whose whole
// state is then back (the scene goes on from its struct); false for a
// fresh start, which the scene sets up as usual. A checkpoint that cannot
// be applied sets stop_requested and resume_failed(): the show then seeks
// from further back.
bool resume_scene();
bool resume_failed();
void clear_resume_failed();
