// The folder that holds "BROVANEL.DAT" and "BROVANEL.S3M": --data, or the
// first folder of a fixed search that holds the archive.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

void set_data_folder(const std::string& folder);
const std::string& data_folder();

// data_folder()/name, or name alone when the folder is empty.
std::string data_file_path(const char* name);

// Opens a data file for binary reading: a regular file of at most
// `max_bytes` bytes only, never waiting on a FIFO or a device. None with
// the reason in *error otherwise.
FILE* open_data_file(const std::string& path, uint64_t max_bytes, std::string* error);

// The folders searched when --data is absent, as absolute paths, in
// order: the current folder, the pack folder the build made beside the
// executable, the installed data folder (beside the executable's
// ../share/brovanel, then the one the build was configured for). Each
// folder once.
std::vector<std::string> default_data_folders();

// Sets the data folder: `requested` when it is not empty (--data), else
// the first of default_data_folders() holding anything named "BROVANEL.DAT"
// (a FIFO or a folder of that name too: the data check reports it), else the
// current folder. Called once by main.
void choose_data_folder(const std::string& requested);

// What choose_data_folder looked at: the folders searched (none when
// --data was given) and whether the folder came from --data.
const std::vector<std::string>& searched_data_folders();
bool data_folder_from_option();

// "A, B and C": the searched folders for a message.
std::string searched_data_folders_text();
