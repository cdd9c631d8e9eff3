// Opening files for reading: regular files only, never blocking, and no
// larger than their format can be, so that a FIFO, a device or a huge file
// in a file's place gives a message instead of a hang or an abort.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Opens `path` for binary reading when it is a regular file of at most
// `max_bytes` bytes. Opening never waits (a FIFO or a device is refused
// without reading from it). None with the reason in `error` otherwise:
// strerror's text, "it is a folder", "it is a FIFO", "it is a device",
// "it is not a regular file", or "it is too large (N bytes; at most M)".
FILE* open_regular_file(const std::string& path, uint64_t max_bytes, std::string* error);

// Replaces `bytes` with the contents of the regular file `path`, of at
// most `max_bytes` bytes; false with the reason (as open_regular_file, or
// "read error", or "it grew past M bytes while being read") in `error`.
bool read_file_bytes(const std::string& path, uint64_t max_bytes, std::vector<uint8_t>* bytes,
                     std::string* error);
