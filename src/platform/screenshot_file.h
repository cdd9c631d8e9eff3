// Screenshots as PNG files that never overwrite one another.
#pragma once

#include <cstdint>
#include <string>

// Writes width x height RGB pixels (3 bytes each, rows without padding) to
// the first name FOLDER/brovanel-NNNN.png (NNNN from 0001) that does not
// exist yet; the name is taken atomically, so two shots never share one.
// True with the file's path in *path, or false with a reason in *error.
bool write_screenshot_png(const std::string& folder, const uint8_t* rgb, int width, int height,
                          std::string* path, std::string* error);
