// The folder that holds "BROVANEL.DAT" and "BROVANEL.S3M" (--data; the
// current directory by default).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

void set_data_folder(const std::string& folder);
const std::string& data_folder();

// data_folder()/name, or name alone when the folder is empty.
std::string data_file_path(const char* name);

// Opens a data file for binary reading: a regular file of at most
// `max_bytes` bytes only, never waiting on a FIFO or a device. None with
// the reason in *error otherwise.
FILE* open_data_file(const std::string& path, uint64_t max_bytes, std::string* error);
