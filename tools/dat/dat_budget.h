// What one run of the tool may do in all: the pixels it decodes and draws
// and the bytes it writes. A hostile archive can name one picture 65,535
// times, or hold thousands of pictures that each pass --max-pixels; the
// budget bounds the whole run, whatever the archive. Work is charged before
// it is done; the first charge that would pass the budget stops the run with
// one message saying what the budget is and how to raise it, and the tool
// then exits with budget_exit_status.
#pragma once

#include <cstdint>
#include <string>

// 256 megapixels: four of the largest pictures --max-pixels lets through
// by default, some 25 times what checking the show's own pack decodes
// (10.8 megapixels).
constexpr int64_t default_max_total_pixels = int64_t{256} << 20;
// 1 GiB: some six hundred times the show's own pack.
constexpr int64_t default_max_total_bytes = int64_t{1} << 30;

// The exit status of a run stopped by its budget.
constexpr int budget_exit_status = 3;

// --max-total-pixels N and --max-total-bytes N.
void set_total_pixel_budget(int64_t pixels);
void set_total_byte_budget(int64_t bytes);

// Charges `pixels` (decoding or drawing them) to the run; `what` says what
// they are for, after "stopped before" ("decoding pack.dat: \"b1.gif\"
// (8192x8192)"). False, with the stop message on stderr, when they would
// pass the budget: nothing is charged then, and every later charge fails.
bool charge_pixels(int64_t pixels, const std::string& what);

// The same for bytes written ("writing out/b1.gif").
bool charge_bytes(int64_t bytes, const std::string& what);

// Whether `bytes` more would fit, without charging them: false, and the
// run stopped with the message, when they would not.
bool bytes_would_fit(int64_t bytes, const std::string& what);

// The pixels and bytes still free; 0 once the run is stopped.
int64_t pixels_left();
int64_t bytes_left();

// The run was stopped by its budget.
bool budget_stopped();
