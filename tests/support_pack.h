// Helpers for the tests of the default asset pack and of the whole show:
// running the tools, and an independent reading of the cue sheet.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support_data.h"

namespace support_pack {

// Runs a shell command; returns everything it printed (stdout and stderr)
// and its exit status.
inline std::string run(const std::string& command, int* status)
{
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        *status = -1;
        return output;
    }
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        output.append(buffer.data(), n);
    int raw = pclose(pipe);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return output;
}

inline std::string assets_tool()
{
    return std::string(BROVANEL_BUILD_DIR) + "/brovanel-assets";
}

// The folder of the pack the build made, or "" when there is none.
inline std::string built_pack()
{
    std::string folder = std::string(BROVANEL_BUILD_DIR) + "/pack";
    FILE* f = std::fopen((folder + "/BROVANEL.S3M").c_str(), "rb");
    if (!f)
        return "";
    std::fclose(f);
    return folder;
}

// The pack the build made, or a fresh one from the tool when the build was
// told not to make one.
inline std::string pack_folder()
{
    std::string built = built_pack();
    if (!built.empty())
        return built;
    std::string folder = support_data::make_scratch_folder();
    int status = 0;
    std::string output = run(assets_tool() + " " + folder, &status);
    EXPECT_EQ(status, 0) << output;
    return folder;
}

inline std::string cue_sheet_path()
{
    return std::string(BROVANEL_SOURCE_DIR) + "/assets/cues.txt";
}

struct SheetCue {
    std::string scene;
    int value = 0;
    double seconds = 0;
};

// Reads the sheet's "scene value m:ss.ss" lines on its own terms, so that a
// mistake in the composer's reader does not hide itself here.
inline std::vector<SheetCue> read_cue_sheet(const std::string& path)
{
    std::vector<SheetCue> cues;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream fields(line);
        SheetCue cue;
        std::string time;
        if (!(fields >> cue.scene >> cue.value >> time))
            continue;
        size_t colon = time.find(':');
        double minutes = colon == std::string::npos ? 0.0 : std::stod(time.substr(0, colon));
        cue.seconds = minutes * 60.0 + std::stod(colon == std::string::npos ? time : time.substr(colon + 1));
        cues.push_back(cue);
    }
    return cues;
}

}  // namespace support_pack
