// Plays modules through the music component on the virtual clock and
// records each cue with the virtual time at which it arrived.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/virtual_clock.h"
#include "music/music.h"

struct HeardCue {
    uint8_t value;
    uint64_t at;  // virtual time in samples of 48 kHz
};

inline std::vector<HeardCue>& heard_cues()
{
    static std::vector<HeardCue> cues;
    return cues;
}

inline void record_cue(uint32_t value)
{
    heard_cues().push_back({static_cast<uint8_t>(value), virtual_clock_samples()});
}

// A file name of this process's own: CTest runs tests side by side.
inline std::string temp_path(const std::string& name)
{
    return testing::TempDir() + "brovanel_music_" + std::to_string(getpid()) + "_" + name;
}

inline std::string write_temp_file(const std::string& name, const std::vector<uint8_t>& bytes)
{
    std::string path = temp_path(name);
    FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr) << path;
    if (file) {
        if (!bytes.empty())
            std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    return path;
}

// Plays the file headless for `seconds`, advancing virtual time by `step`
// samples at a time, and returns the cues heard.
inline std::vector<HeardCue> play_headless(const std::string& path, double seconds, uint64_t step = 48)
{
    heard_cues().clear();
    clock_use_virtual(60);
    set_virtual_clock_listener(ClockListenerSlot::music, nullptr);
    music_startup();
    std::string load_warning;
    MusicModule* module = music_load_module(path.c_str(), &load_warning);
    EXPECT_NE(module, nullptr) << path;
    uint32_t handle = music_play_module(module);
    music_set_sync_callback(handle, record_cue);
    uint64_t end = static_cast<uint64_t>(seconds * virtual_samples_per_second);
    while (virtual_clock_samples() < end)
        virtual_clock_advance(step);
    music_stop_module(handle);
    music_free_module(module);
    music_close();
    return heard_cues();
}
