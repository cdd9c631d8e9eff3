// The millisecond tick count the scenes pace their steps by (GetTickCount
// of the original). Scenes read it here rather than from the platform, so
// that the core is the one floor they stand on.
#pragma once

#include <cstdint>

#include "platform/clock.h"

// Milliseconds since start, wrapping at 2^32. Headless, each reading
// advances virtual time by 1 ms so that a busy wait ends.
inline uint32_t tick_count()
{
    return platform_ticks();
}
