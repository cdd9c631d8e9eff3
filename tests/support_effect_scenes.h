// Shared set-up for running the 320x200 effect scenes headless: an archive
// of pictures written to a temporary folder, the frames the shell would
// have made at its switch to 320x200, cues at chosen times and a record of
// every frame shown.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/virtual_clock.h"
#include "platform/headless_display.h"
#include "core/data_folder.h"
#include "core/failure.h"
#include "support_headless.h"
#include "writers/archive_writer.h"
#include "writers/gif_writer.h"

// A picture to put into the test archive.
struct FixturePicture {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> palette_rgb;  // 256 entries of 8-bit red, green, blue
};

// A width x height picture of pixel(i) with palette entry c = rgb(c).
template <typename Pixel, typename Rgb>
FixturePicture fixture_picture(const std::string& name, int width, int height, Pixel pixel, Rgb rgb)
{
    FixturePicture picture{name, width, height, {}, {}};
    picture.pixels.resize(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] = static_cast<uint8_t>(pixel(static_cast<int>(i)));
    picture.palette_rgb.resize(768);
    for (int c = 0; c < 256; ++c) {
        uint32_t value = rgb(c);
        picture.palette_rgb[3 * c] = static_cast<uint8_t>(value >> 16);
        picture.palette_rgb[3 * c + 1] = static_cast<uint8_t>(value >> 8);
        picture.palette_rgb[3 * c + 2] = static_cast<uint8_t>(value);
    }
    return picture;
}

// The folder of the last fixture archive; removed with the frames.
inline std::filesystem::path fixture_folder;

// Writes BROVANEL.DAT with the pictures into a fresh folder of this process
// and test (CTest runs tests side by side) and points the data folder at it.
inline void write_fixture_archive(const std::string& folder_name, const std::vector<FixturePicture>& pictures)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string unique = folder_name + "-" + std::to_string(getpid()) + "-" + (test ? test->name() : "none");
    std::filesystem::path folder = std::filesystem::temp_directory_path() / unique;
    std::filesystem::remove_all(folder);
    fixture_folder = folder;
    std::filesystem::create_directories(folder);
    std::vector<ArchiveMember> members;
    for (const FixturePicture& picture : pictures) {
        ArchiveMember member;
        member.name = picture.name;
        std::string error;
        ASSERT_TRUE(encode_gif(picture.width, picture.height, picture.pixels.data(), picture.palette_rgb.data(), 256,
                               &member.data, &error))
            << picture.name << ": " << error;
        members.push_back(std::move(member));
    }
    std::string error;
    ASSERT_TRUE(write_archive((folder / "BROVANEL.DAT").string(), members, &error)) << error;
    set_data_folder(folder.string());
}

// What the shell holds when the 320x200 scenes run: a cleared 320x200
// work_frame with its row offsets, and the 640x480 true-colour frame.
struct LowResolutionFrames {
    LowResolutionFrames(int width, int height)
    {
        start_headless(width, height);
        work_frame = static_cast<uint8_t*>(std::calloc(64000, 1));
        true_color_frame = static_cast<uint32_t*>(std::calloc(640 * 480, 4));
        for (int y = 0; y < 200; ++y)
            row_offsets[y] = 320 * y;
    }
    ~LowResolutionFrames()
    {
        set_virtual_clock_listener(ClockListenerSlot::music, nullptr);
        std::free(work_frame);
        std::free(true_color_frame);
        work_frame = nullptr;
        true_color_frame = nullptr;
        set_data_folder("");
        if (!fixture_folder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(fixture_folder, ignored);
            fixture_folder.clear();
        }
    }
};

// Things that happen at a chosen virtual time: a cue stored in music_sync
// or the Escape key.
struct TimedEvent {
    uint32_t ms = 0;
    int cue = -1;  // -1: Escape
};

// The pixel (x, y) of the last frame flipped, as 0x00RRGGBB (32-bit format).
inline uint32_t front_pixel(int x, int y)
{
    int pitch = 0;
    const uint8_t* front = headless_front_buffer(&pitch);
    const uint8_t* p = front + static_cast<size_t>(y) * pitch + 4 * x;
    return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16);
}

// Delivers the timed events from the clock listener and records, for every
// flipped frame, whatever the test's probe reads (its return value).
namespace scene_script {
inline std::vector<TimedEvent> events;
inline size_t next_event = 0;
inline uint64_t flips_seen = 0;
inline std::vector<uint32_t> shown;          // probe value of each flipped frame, in order
inline std::vector<uint32_t> shown_ms;       // and the time at which it was seen
inline uint32_t (*probe)() = nullptr;        // reads the front buffer after a flip
inline void (*on_tick)(uint32_t ms) = nullptr;  // optional: watch the scene's state

// Records the frames flipped since the last call.
inline void record_flips()
{
    uint64_t flips = headless_flip_count();
    // Flips come one per refresh and each refresh advances the clock, so at
    // most one new frame is seen at a time.
    if (flips != flips_seen) {
        EXPECT_EQ(flips, flips_seen + 1);
        flips_seen = flips;
        shown.push_back(probe ? probe() : 0);
        shown_ms.push_back(platform_clock_peek());
    }
}

inline void listener(uint64_t now_samples)
{
    record_flips();
    uint32_t ms = static_cast<uint32_t>(now_samples / 48);
    while (next_event < events.size() && events[next_event].ms <= ms) {
        const TimedEvent& event = events[next_event++];
        if (event.cue < 0)
            headless_push_event({PlatformEventKind::key_down, key_escape});
        else
            music_sync.store(static_cast<uint8_t>(event.cue));
    }
    if (on_tick)
        on_tick(ms);
}

inline void start(std::vector<TimedEvent> timed, uint32_t (*frame_probe)() = nullptr,
                  void (*watch)(uint32_t ms) = nullptr)
{
    events = std::move(timed);
    std::stable_sort(events.begin(), events.end(),
                     [](const TimedEvent& a, const TimedEvent& b) { return a.ms < b.ms; });
    next_event = 0;
    flips_seen = headless_flip_count();
    shown.clear();
    shown_ms.clear();
    probe = frame_probe;
    on_tick = watch;
    set_virtual_clock_listener(ClockListenerSlot::music, listener);
}

// After the scene returned: the last flip has not been seen by the listener yet.
inline void finish()
{
    record_flips();
    set_virtual_clock_listener(ClockListenerSlot::music, nullptr);
}
}  // namespace scene_script
