/*
 * Keeps checkpoints in one list sorted by show time, so that insertion, the due test and the two
 * searches can stop at the first entry past their target. Inserting past the byte budget thins the
 * list and doubles the working interval, which the due test then uses for later checkpoints. The
 * list, its byte count and that interval change together under one mutex, and searches copy their
 * result out while holding it.
 */
#include "show/checkpoint_store.h"

#include <algorithm>
#include <iterator>
#include <list>
#include <mutex>

namespace {

// A list, so that a checkpoint handed out stays where it is while others
// come and go.
std::list<Checkpoint> kept;
size_t kept_bytes = 0;
CheckpointPolicy policy;
uint64_t interval = policy.interval_samples;
std::mutex lock;

// Counts capacity, not length, so the state must not be resized once counted, or erasing it would
// subtract a different amount.
size_t size_of(const Checkpoint& checkpoint)
{
    return checkpoint.state.capacity() + sizeof checkpoint;
}

bool first_of_its_scene(std::list<Checkpoint>::iterator it)
{
    return it == kept.begin() || std::prev(it)->scene != it->scene;
}

// Every other checkpoint goes, a scene's first stays; the ones to come are
// kept twice as far apart.
void thin_out()
{
    // Each scene's first entry sets the flag again, so the alternation restarts per scene: with
    // entries at 0, 2, 4, 6 and 8 s, those at 2 and 6 go.
    bool drop = false;
    for (auto it = kept.begin(); it != kept.end();) {
        if (first_of_its_scene(it)) {
            drop = true;
            ++it;
            continue;
        }
        if (drop) {
            kept_bytes -= size_of(*it);
            it = kept.erase(it);
        } else {
            ++it;
        }
        drop = !drop;
    }
    interval *= 2;
}

}  // namespace

void set_checkpoint_policy(const CheckpointPolicy& new_policy)
{
    std::lock_guard<std::mutex> hold(lock);
    policy = new_policy;
    interval = policy.interval_samples;
}

const CheckpointPolicy& checkpoint_policy()
{
    return policy;
}

void clear_checkpoints()
{
    std::lock_guard<std::mutex> hold(lock);
    kept.clear();
    kept_bytes = 0;
    interval = policy.interval_samples;
}

void keep_checkpoint(Checkpoint&& checkpoint)
{
    std::lock_guard<std::mutex> hold(lock);
    auto at = std::find_if(kept.begin(), kept.end(),
                           [&](const Checkpoint& k) { return k.samples >= checkpoint.samples; });
    if (at != kept.end() && at->samples == checkpoint.samples)
        return;
    // Trimmed before it is measured, so spare capacity does not use up the budget.
    checkpoint.state.shrink_to_fit();
    kept_bytes += size_of(checkpoint);
    kept.insert(at, std::move(checkpoint));
    while (kept_bytes > policy.budget_bytes && kept.size() > 1) {
        size_t before = kept.size();
        thin_out();
        // Only scene firsts are left, which thinning cannot remove; the total may then stay over
        // budget.
        if (kept.size() == before)
            break;
    }
}

bool checkpoint_due(int scene, uint64_t samples)
{
    std::lock_guard<std::mutex> hold(lock);
    const Checkpoint* last = nullptr;
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
        if (it->samples <= samples) {
            last = &*it;
            break;
        }
    }
    if (last && last->samples == samples)
        return false;  // made already (by a helper ahead of the show)
    // With nothing earlier, or only an earlier scene, one is due at once; a later scene's
    // checkpoint at or before this time means none is.
    if (!last || last->scene != scene)
        return last == nullptr || last->scene < scene;
    return samples >= last->samples + interval;
}

bool find_checkpoint_at_or_before(uint64_t samples, Checkpoint* found)
{
    std::lock_guard<std::mutex> hold(lock);
    const Checkpoint* best = nullptr;
    for (const Checkpoint& checkpoint : kept) {
        if (checkpoint.samples > samples)
            break;
        best = &checkpoint;
    }
    if (best)
        *found = *best;
    return best != nullptr;
}

bool find_checkpoint_before_scene(int scene, Checkpoint* found)
{
    std::lock_guard<std::mutex> hold(lock);
    const Checkpoint* best = nullptr;
    for (const Checkpoint& checkpoint : kept) {
        // A checkpoint of the scene itself still counts while its frame count is 0.
        if (checkpoint.scene > scene || (checkpoint.scene == scene && checkpoint.scene_frames > 0))
            break;
        best = &checkpoint;
    }
    if (best)
        *found = *best;
    return best != nullptr;
}

size_t checkpoint_count()
{
    std::lock_guard<std::mutex> hold(lock);
    return kept.size();
}

size_t checkpoint_bytes()
{
    std::lock_guard<std::mutex> hold(lock);
    return kept_bytes;
}
