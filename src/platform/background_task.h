// Work on a thread of its own, beside the show: the cue timeline ahead of
// the music, the reader of the checkpoints a helper process makes.
#pragma once

struct BackgroundTask;

// Runs task(context) on a new thread; none where the platform runs no
// threads (a browser page): the caller then does the work when it needs it.
BackgroundTask* background_task_start(void (*task)(void* context), void* context);
// Waits for the task to return and lets go of it; harmless on none.
void background_task_join(BackgroundTask* task);
