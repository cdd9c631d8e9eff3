// The folder that holds "BROVANEL.DAT" and "BROVANEL.S3M" (--data; the
// current directory by default).
#pragma once

#include <string>

void set_data_folder(const std::string& folder);
const std::string& data_folder();

// data_folder()/name, or name alone when the folder is empty.
std::string data_file_path(const char* name);
