// The run's budget of pixels and bytes.
#include "dat_budget.h"

#include "dat_archive.h"

namespace {

struct Budget {
    int64_t limit;
    int64_t used;
    const char* noun;     // "pixels"
    const char* unit;     // "pixels decoded and drawn"
    const char* option;   // "--max-total-pixels"
};

Budget pixel_budget{default_max_total_pixels, 0, "pixels", "pixels decoded and drawn", "--max-total-pixels"};
Budget byte_budget{default_max_total_bytes, 0, "bytes", "bytes written", "--max-total-bytes"};
// Shared by both budgets: once either refuses a charge, charges to the other fail as well.
bool stopped = false;

// With keep false the amount is tested but not added; a refusal still stops the run.
bool charge(Budget* budget, int64_t amount, const std::string& what, bool keep = true)
{
    // Returning silently here keeps the stop message to one per run.
    if (stopped)
        return false;
    // Comparing with what is left avoids adding amount to used, a sum that could overflow for a
    // huge amount. With limit 100 and used 90, a charge of 10 passes and 11 stops the run.
    if (amount <= budget->limit - budget->used) {
        // A negative amount counts as zero, so it cannot give budget back.
        if (keep)
            budget->used += amount < 0 ? 0 : amount;
        return true;
    }
    stopped = true;
    dat_error("stopped before %s: %lld %s, more than the %lld left of this run's budget of %lld %s (%s N raises "
              "it)",
              what.c_str(), static_cast<long long>(amount), budget->noun, static_cast<long long>(budget->limit - budget->used),
              static_cast<long long>(budget->limit), budget->unit, budget->option);
    return false;
}

}  // namespace

// Replaces the limit only; what was already charged still counts.
void set_total_pixel_budget(int64_t pixels)
{
    pixel_budget.limit = pixels;
}

void set_total_byte_budget(int64_t bytes)
{
    byte_budget.limit = bytes;
}

bool charge_pixels(int64_t pixels, const std::string& what)
{
    return charge(&pixel_budget, pixels, what);
}

bool charge_bytes(int64_t bytes, const std::string& what)
{
    return charge(&byte_budget, bytes, what);
}

bool bytes_would_fit(int64_t bytes, const std::string& what)
{
    return charge(&byte_budget, bytes, what, false);
}

int64_t pixels_left()
{
    return stopped ? 0 : pixel_budget.limit - pixel_budget.used;
}

int64_t bytes_left()
{
    return stopped ? 0 : byte_budget.limit - byte_budget.used;
}

bool budget_stopped()
{
    return stopped;
}
