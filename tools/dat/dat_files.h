// The files create and replace put into an archive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The last part of a path: the entry name a file gets.
std::string base_name(const std::string& path);

// Reads the whole regular file `path` as an archive member; false with a
// message on stderr ("PATH: cannot open: it is a FIFO").
bool read_member_file(const std::string& path, std::vector<uint8_t>* bytes);

// Warns on stderr of each way the file leaves the subset of GIF and PCX the
// show reads, and says once what writes files the show reads.
void warn_of_subset(const std::string& path, const std::vector<uint8_t>& bytes);
