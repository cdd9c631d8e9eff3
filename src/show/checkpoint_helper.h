// The checkpoints of the whole show, made ahead of it: on screen, a copy of
// the program plays the show headless on the same files, as fast as it
// can, and sends each checkpoint, each scene's start and the show's end as
// it gets there (the whole show takes it about a second). A seek forward
// then starts from a checkpoint near its target instead of playing the
// rest of the way. Where no helper can run (a page), the show keeps only
// the checkpoints it makes as it plays.
#pragma once

#include <string>
#include <vector>

// Called by the show on screen once the size and the refresh are known.
// Without a helper (it could not start, or the files differ) nothing
// happens: seeks go on from the show's own checkpoints.
void start_checkpoint_helper();
// Stops it (the end of a run); harmless when none runs.
void stop_checkpoint_helper();
// Whether a helper runs and is still sending, and the show's time it has
// reached (samples): its checkpoints before that are in the store.
bool checkpoint_helper_sending();
uint64_t checkpoint_helper_reached();

// The helper's own run: `args` after the program's name, as
// start_checkpoint_helper gives them. Returns the exit status.
bool is_checkpoint_helper_run(int argc, char** argv);
int run_checkpoint_helper(int argc, char** argv);
