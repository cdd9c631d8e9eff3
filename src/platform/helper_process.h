// A copy of this program run beside it with other arguments: a helper that
// works ahead of the show (the checkpoints of the whole show). Its standard
// output comes back through a pipe; it reads nothing, its standard error
// goes nowhere, and Ctrl+C at the terminal reaches the show alone. It dies
// with the show: stopping it kills it, and a helper whose show is gone
// ends at its next write.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct HelperProcess;

// Starts the running executable with `args` (argv[0] is added); none with
// a reason when it cannot be started.
HelperProcess* helper_process_start(const std::vector<std::string>& args, std::string* error);
// Reads exactly `size` bytes of its output, waiting for them; false at its
// end or when it was stopped.
bool helper_process_read(HelperProcess* helper, void* data, size_t size);
// Kills it if it still runs and waits for it; any read going on then
// returns false. Harmless on none.
void helper_process_stop(HelperProcess* helper);
// Lets go of a stopped helper, once nothing reads from it any more.
void helper_process_close(HelperProcess* helper);
// Called in the helper: its standard output, written whole or not at all
// (false once the show is gone).
bool helper_output_write(const void* data, size_t size);
