/*
 * Saves the show's state into a byte string and puts it back when a scene resumes. A resume is
 * armed first and then used up by the next resume_scene call, which applies the bytes to the
 * running scene. The variables here are shared by all these functions without a lock.
 */
#include "core/checkpoint.h"

#include "core/present.h"
#include "core/scene_log.h"
#include "core/state.h"
#include "core/timer.h"
#include "music/music_output.h"
#include "platform/state_stream.h"
#include "platform/virtual_clock.h"

namespace {

int scene_index = -1;
const SceneState* scene_state = nullptr;
void (*pass_listener)() = nullptr;
const Checkpoint* armed = nullptr;
uint64_t frames_in_scene = 0;
bool failed = false;

bool apply(const Checkpoint& checkpoint)
{
    // Refused before anything changes: the scene's bytes can only be read by the scene that wrote
    // them.
    if (checkpoint.scene != scene_index || !scene_state)
        return false;
    virtual_clock_set(checkpoint.samples);
    frames_in_scene = checkpoint.scene_frames;
    StateReader reader = state_reader(checkpoint.state);
    // The order must match capture_checkpoint, as each part reads on from where the last one
    // ended. The chain stops at the first failure with earlier parts already restored, and
    // leftover bytes count as failure too.
    return restore_shared_state(reader) && restore_presentation(reader) && restore_timer(reader) &&
           restore_scene_log(reader) && music_output_restore(reader, checkpoint.samples) &&
           scene_state->restore(reader) && !reader.failed && reader.at == reader.size;
}

}  // namespace

void set_running_scene(int scene, const SceneState* state)
{
    scene_index = scene;
    scene_state = state;
    frames_in_scene = 0;
}

void count_scene_frame()
{
    ++frames_in_scene;
}

uint64_t scene_frames_presented()
{
    return frames_in_scene;
}

int running_scene()
{
    return scene_index;
}

void scene_pass_point()
{
    if (pass_listener)
        pass_listener();
}

void set_pass_point_listener(void (*listener)())
{
    pass_listener = listener;
}

void capture_checkpoint(Checkpoint* checkpoint)
{
    checkpoint->scene = scene_index;
    checkpoint->samples = virtual_clock_samples();
    checkpoint->scene_frames = frames_in_scene;
    StateWriter writer;
    // Borrows the checkpoint's old buffer, so that repeated captures into it can reuse its memory.
    writer.bytes.swap(checkpoint->state);
    writer.bytes.clear();
    save_shared_state(writer);
    save_presentation(writer);
    save_timer(writer);
    save_scene_log(writer);
    music_output_save(writer);
    if (scene_state)
        scene_state->save(writer);
    checkpoint->state.swap(writer.bytes);
}

void arm_resume(const Checkpoint* checkpoint)
{
    armed = checkpoint;
}

bool resume_armed()
{
    return armed != nullptr;
}

bool resume_scene()
{
    if (!armed)
        return false;
    const Checkpoint* checkpoint = armed;
    // Disarmed before applying, so a checkpoint that fails is not tried again by the next scene.
    armed = nullptr;
    if (!apply(*checkpoint)) {
        failed = true;
        stop_requested = 1;
    }
    return true;
}

bool resume_failed()
{
    return failed;
}

void clear_resume_failed()
{
    failed = false;
}
