// The page runs the show on one thread: no task runs beside it.
#include "platform/background_task.h"

BackgroundTask* background_task_start(void (*)(void*), void*)
{
    return nullptr;
}

void background_task_join(BackgroundTask*) {}
