#include "core/seek_control.h"

#include "core/state.h"
#include "core/viewer.h"
#include "music/music_output.h"
#include "platform/clock.h"

namespace {

bool requested = false;
SeekRequest pending;
uint64_t requested_at_ns = 0;
uint64_t on_screen_samples = 0;
LandingTarget target;
void (*landing_listener)() = nullptr;
void (*landed_frame_listener)() = nullptr;
bool landed = false;  // a landing whose first frame is not yet on screen

}  // namespace

void request_seek(const SeekRequest& new_request)
{
    SeekRequest request = new_request;
    // Seeks by time asked for before the last one has landed (a key held
    // down) add up: from its target, not from the frame still on screen.
    if (request.kind == SeekKind::by_time) {
        if (requested && pending.kind == SeekKind::by_time) {
            request.ms += pending.ms;
        } else if (requested && pending.kind == SeekKind::to_time) {
            request = {SeekKind::to_time, pending.ms + request.ms, 0};
        } else if (!requested && fast_forward_active() && target.kind == LandingTarget::at_time) {
            request = {SeekKind::to_time, static_cast<int64_t>(target.samples / 48) + request.ms, 0};
        }
    }
    pending = request;
    if (requested)
        return;
    requested = true;
    requested_at_ns = monotonic_clock_ns();
    stop_requested = 1;
    music_output_begin_seek();
    // What the scene still does before it returns is nobody's to wait for.
    if (!clock_is_virtual())
        clock_run_free();
}

bool seek_requested()
{
    return requested;
}

bool take_seek_request(SeekRequest* request)
{
    if (!requested)
        return false;
    *request = pending;
    requested = false;
    return true;
}

uint64_t seek_requested_at_ns()
{
    return requested_at_ns;
}

uint64_t frame_on_screen_samples()
{
    return on_screen_samples;
}

void note_frame_on_screen(uint64_t samples)
{
    on_screen_samples = samples;
}

void set_landing_target(const LandingTarget& new_target)
{
    target = new_target;
}

const LandingTarget& landing_target()
{
    return target;
}

LandingStep landing_step(uint64_t boundary_samples, uint64_t next_boundary_samples, int scene)
{
    switch (target.kind) {
    case LandingTarget::none:
        return LandingStep::skip;
    case LandingTarget::scene_start:
        return scene >= target.scene && target.after_samples == 0 ? LandingStep::land_here : LandingStep::skip;
    case LandingTarget::at_time:
        if (boundary_samples > target.samples)
            return LandingStep::land_before;
        // The last boundary at or before the target: this frame stays on
        // screen over it.
        return next_boundary_samples > target.samples ? LandingStep::land_here : LandingStep::skip;
    case LandingTarget::after_time:
        return boundary_samples > target.samples ? LandingStep::land_here : LandingStep::skip;
    }
    return LandingStep::skip;
}

void set_landing_listener(void (*listener)())
{
    landing_listener = listener;
}

void notify_landing()
{
    landed = true;
    if (landing_listener)
        landing_listener();
}

void set_landed_frame_listener(void (*listener)())
{
    landed_frame_listener = listener;
}

void notify_frame_on_screen()
{
    if (!landed)
        return;
    landed = false;
    if (landed_frame_listener)
        landed_frame_listener();
}

void reset_seek_control()
{
    requested = false;
    pending = SeekRequest();
    on_screen_samples = 0;
    target = LandingTarget();
    landing_listener = nullptr;
    landed_frame_listener = nullptr;
    landed = false;
}
