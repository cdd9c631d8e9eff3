// How many processors this process may run on: its affinity (taskset, a
// container's CPU set), not the machine's count.
#pragma once

// At least 1.
int processors_available();
