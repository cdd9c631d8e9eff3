// Reading a whole file into memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Replaces `bytes` with the file's contents; false with the reason
// (strerror's text, or "read error") in `error`.
bool read_file_bytes(const std::string& path, std::vector<uint8_t>* bytes, std::string* error);
