// A page cannot start a copy of itself: the show keeps the checkpoints it
// makes as it plays.
#include "platform/helper_process.h"

HelperProcess* helper_process_start(const std::vector<std::string>&, std::string* error)
{
    *error = "a page runs no helper";
    return nullptr;
}

bool helper_process_read(HelperProcess*, void*, size_t)
{
    return false;
}

void helper_process_stop(HelperProcess*) {}

void helper_process_close(HelperProcess*) {}

bool helper_output_write(const void*, size_t)
{
    return false;
}
