// Running brovanel-dat as a user does, and the small pictures its tests
// put into archives.
#pragma once

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support_data.h"
#include "writers/gif_writer.h"
#include "writers/pcx_writer.h"

namespace support_dat {

using support_data::read_file;
using support_data::shell_word;

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the tool in `folder` with the arguments.
inline ToolRun run_tool(const std::string& folder, const std::vector<std::string>& args)
{
    // Appended piece by piece: `"literal" + std::string&&` inlines an insert
    // at position 0 that GCC 12 misreports under -O2 as an overlapping memcpy
    // (-Wrestrict, GCC bug 105329).
    std::string command = "cd ";
    command += shell_word(folder);
    command += " && ";
    command += shell_word(BROVANEL_BUILD_DIR "/tools/dat/brovanel-dat");
    for (const std::string& a : args) {
        command += ' ';
        command += shell_word(a);
    }
    std::string out_path = folder + "/.stdout";
    std::string err_path = folder + "/.stderr";
    command += " >" + shell_word(out_path) + " 2>" + shell_word(err_path);
    ToolRun run;
    int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::vector<uint8_t> out = read_file(out_path);
    std::vector<uint8_t> err = read_file(err_path);
    run.out.assign(out.begin(), out.end());
    run.err.assign(err.begin(), err.end());
    std::filesystem::remove(out_path);
    std::filesystem::remove(err_path);
    return run;
}

inline std::vector<uint8_t> gif_file(int width, int height, uint8_t first_color)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>((i * 7 + first_color) % 16);
    std::vector<uint8_t> rgb(48);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<uint8_t>(i * 5 + first_color);
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(encode_gif(width, height, pixels.data(), rgb.data(), 16, &out, &error)) << error;
    return out;
}

inline std::vector<uint8_t> pcx_file(int width, int height)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i / 3);
    std::vector<uint8_t> rgb(768);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<uint8_t>(255 - i % 256);
    return encode_pcx(width, height, pixels.data(), rgb.data());
}

inline std::vector<std::string> folder_listing(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(folder))
        names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace support_dat

namespace support_dat {

// `gif` with a graphic control extension between its colour table and its
// image, as many editors write one: outside the subset the show reads.
inline std::vector<uint8_t> with_extension_block(std::vector<uint8_t> gif)
{
    size_t table = static_cast<size_t>(2 << (gif[10] & 7));
    const std::vector<uint8_t> block = {0x21, 0xF9, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00};
    gif.insert(gif.begin() + static_cast<long>(13 + 3 * table), block.begin(), block.end());
    return gif;
}

// An 8-bit GIF of `width` x `height` pixels of `value` with a grey palette.
inline std::vector<uint8_t> flat_gif(int width, int height, uint8_t value)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height, value);
    std::vector<uint8_t> rgb(768);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<uint8_t>(i / 3);
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(encode_gif(width, height, pixels.data(), rgb.data(), 256, &out, &error)) << error;
    return out;
}

}  // namespace support_dat
