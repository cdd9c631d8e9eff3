// Why the last load failed. Loaders record a reason that names the file and
// what was wrong; the shell prints it when a scene returns false without a
// stop request, and exits with a non-zero status.
#pragma once

// Records a reason (printf-style); a later call replaces it.
void set_load_failure(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The reason last recorded, or "" when none.
const char* load_failure();

void clear_load_failure();
