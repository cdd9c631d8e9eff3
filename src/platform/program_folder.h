// Where the running program's executable lies.
#pragma once

#include <string>

// The absolute folder of the running executable (from /proc/self/exe), or
// "" when the system does not say. Called by the data folder search.
std::string program_folder();
