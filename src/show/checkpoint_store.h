// The checkpoints a show keeps as it plays (and those a helper process
// makes ahead of it), in order of show time, within a memory budget.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/checkpoint.h"

struct CheckpointPolicy {
    // A checkpoint at a scene's first pass, then one at the first pass this
    // long after the last.
    uint64_t interval_samples = 2 * 48000;
    // What they may take in all; past it every other checkpoint goes (a
    // scene's first stays) and the interval doubles.
    size_t budget_bytes = 64u << 20;
};

void set_checkpoint_policy(const CheckpointPolicy& policy);
const CheckpointPolicy& checkpoint_policy();

// Forgets every checkpoint (a new run).
void clear_checkpoints();
// Keeps `checkpoint` unless one at the same time is kept already.
void keep_checkpoint(Checkpoint&& checkpoint);

// Whether a checkpoint is due now in `scene` (its first, or the interval
// has passed since the last).
bool checkpoint_due(int scene, uint64_t samples);

// A copy of the latest checkpoint at or before `samples`; false when there
// is none.
bool find_checkpoint_at_or_before(uint64_t samples, Checkpoint* found);
// A copy of the latest checkpoint from which the first frame of `scene` is
// still to come: one of an earlier scene, or one of `scene` before its
// first frame; false when there is none.
bool find_checkpoint_before_scene(int scene, Checkpoint* found);

size_t checkpoint_count();
size_t checkpoint_bytes();
