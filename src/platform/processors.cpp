/*
 * Counts the processors in the calling thread's affinity mask, falling back to the hardware count
 * and then to 1.
 */
#include "platform/processors.h"

#include <sched.h>

#include <thread>

int processors_available()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int count = CPU_COUNT(&set);
        if (count > 0)
            return count;
    }
    unsigned count = std::thread::hardware_concurrency();
    return count > 0 ? static_cast<int>(count) : 1;
}
