/*
 * Each start allocates a thread handle that join frees, so join it exactly once.
 */
#include "platform/background_task.h"

#include <thread>

struct BackgroundTask {
    std::thread thread;
};

BackgroundTask* background_task_start(void (*task)(void* context), void* context)
{
    auto* started = new BackgroundTask;
    started->thread = std::thread(task, context);
    return started;
}

void background_task_join(BackgroundTask* task)
{
    if (!task)
        return;
    // Destroying a still joinable std::thread would terminate the program.
    if (task->thread.joinable())
        task->thread.join();
    delete task;
}
