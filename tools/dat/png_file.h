// Writing PNG files through libpng. Every byte written is charged to the
// run's budget (dat_budget.h); a write that fails or would pass the budget
// stops the file, which is then removed.
#pragma once

#include <cstdint>
#include <string>

// An 8-bit paletted PNG of width x height indices with a 256-entry palette
// of 8-bit red, green, blue. False with a reason.
bool write_indexed_png(const std::string& path, int width, int height, const uint8_t* pixels,
                       const uint8_t* palette_rgb, std::string* error);

// An 8-bit RGB PNG whose rows come one at a time from `row`, which returns
// row y (width x 3 bytes), or null to stop with its own reason (the file is
// removed and *error left empty). Rows are asked for in order, each once.
using PngRowSource = const uint8_t* (*)(void* context, int y);
bool write_rgb_png_rows(const std::string& path, int width, int height, PngRowSource row, void* context,
                        std::string* error);
