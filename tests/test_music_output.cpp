#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <string>
#include <vector>

#include "core/data_folder.h"
#include "core/state.h"
#include "core/timer.h"
#include "platform/audio_device.h"
#include "platform/clock.h"
#include "platform/state_stream.h"
#include "platform/virtual_clock.h"
#include "music/cue_renderer.h"
#include "music/music.h"
#include "music/music_output.h"
#include "show/music_glue.h"
#include "support_data.h"
#include "support_music.h"
#include "support_music_play.h"

namespace {

// Cues at rows 0 and 1: frames 0 and 5760 (120 ms) at speed 6, tempo 125.
std::string two_cue_module()
{
    S3mSong song = music_test_song(1);
    song.patterns[0].rows[0][0] = music_note(0x40, 1);
    song.patterns[0].rows[0][1] = music_effect('W', 0x21);
    song.patterns[0].rows[1][1] = music_effect('W', 0x22);
    return write_temp_file("two_cues.s3m", music_encode(song));
}

// A stand-in audio device that the test pulls by hand.
AudioRenderCallback device_render = nullptr;
bool device_fails = false;
int device_closes = 0;

AudioHeardCallback device_heard = nullptr;

bool fake_open(int rate, AudioRenderCallback render, AudioHeardCallback heard, std::string* error)
{
    device_heard = heard;
    EXPECT_EQ(rate, 48000);
    if (device_fails) {
        *error = "no sound card here";
        return false;
    }
    device_render = render;
    return true;
}

void fake_close()
{
    device_render = nullptr;
    ++device_closes;
}

const AudioDeviceBackend fake_device = {fake_open, fake_close};

std::atomic<int> cues_seen{0};
std::atomic<uint32_t> last_cue{0};

void count_cue(uint32_t value)
{
    last_cue = value;
    ++cues_seen;
}

// Plays the two-cue module on `device` (in real time), with count_cue as
// its callback and the counts reset; the module is the caller's to free.
MusicModule* play_two_cues_on(const AudioDeviceBackend* device, uint32_t* handle)
{
    clock_use_real();
    platform_use_audio_device(device);
    device_fails = false;
    device_closes = 0;
    cues_seen = 0;
    std::string load_warning;
    MusicModule* module = music_load_module(two_cue_module().c_str(), &load_warning);
    if (module) {
        *handle = music_play_module(module);
        music_set_sync_callback(*handle, count_cue);
    }
    return module;
}

// Stops and frees what play_two_cues_on started, and forgets the device.
void stop_playing(uint32_t handle, MusicModule* module)
{
    music_stop_module(handle);
    music_free_module(module);
    music_close();
    platform_use_audio_device(nullptr);
}

// Moves the show's time to `offset` samples after the song's start
// (without a real-time wait, as a machine that is behind would).
void show_time_to(uint64_t song_start, uint64_t offset)
{
    uint64_t target = song_start + offset;
    if (target > virtual_clock_samples())
        virtual_clock_advance(target - virtual_clock_samples());
}

TEST(MusicOutput, DeviceGetsTheMusicAndEachCueGoesOutWhenTheShowsTimeReachesItsRow)
{
    uint32_t handle = 0;
    MusicModule* module = play_two_cues_on(&fake_device, &handle);
    ASSERT_NE(module, nullptr);
    ASSERT_NE(device_render, nullptr);
    const uint64_t start = virtual_clock_samples();

    // The device renders both rows (14 x 512 frames) well ahead of the show;
    // nothing goes out before the show's time moves.
    std::vector<int16_t> buffer(2 * 512);
    int peak = 0;
    for (int pull = 0; pull < 14; ++pull) {
        device_render(buffer.data(), 512);
        for (int16_t s : buffer)
            peak = std::max(peak, std::abs(static_cast<int>(s)));
    }
    EXPECT_GT(peak, 1000);
    EXPECT_EQ(cues_seen, 0);
    // Row 0 starts at frame 0, row 1 at frame 5760 of the song.
    struct Step {
        uint64_t show;
        int cues;
    };
    const Step steps[] = {{1, 1}, {2000, 1}, {5759, 1}, {5760, 2}, {7000, 2}};
    for (const Step& step : steps) {
        show_time_to(start, step.show);
        EXPECT_EQ(cues_seen, step.cues) << "show time " << step.show;
    }
    EXPECT_EQ(last_cue, 0x22u);
    stop_playing(handle, module);
    EXPECT_EQ(device_closes, 1);
}

TEST(MusicOutput, ACueTheDeviceHasNotRenderedYetGoesOutAtTheFirstMoveAfter)
{
    uint32_t handle = 0;
    MusicModule* module = play_two_cues_on(&fake_device, &handle);
    ASSERT_NE(module, nullptr);
    ASSERT_NE(device_render, nullptr);
    const uint64_t start = virtual_clock_samples();
    // The show is past both rows before the device has pulled anything (a
    // starved audio thread).
    show_time_to(start, 7000);
    EXPECT_EQ(cues_seen, 0);
    std::vector<int16_t> buffer(2 * 512);
    for (int pull = 0; pull < 14; ++pull)
        device_render(buffer.data(), 512);
    EXPECT_EQ(cues_seen, 0) << "cues go out on the show's thread only";
    show_time_to(start, 7001);
    EXPECT_EQ(cues_seen, 2);
    EXPECT_EQ(last_cue, 0x22u);
    stop_playing(handle, module);
}

// A real-time source the test moves by hand.
uint64_t hand_now_ns = 0;
const RealTimeSource hand_time = {[] { return hand_now_ns; }, [](uint64_t ns) { hand_now_ns += ns; }};

TEST(MusicOutput, ADeviceThatFallsBehindRealTimeSetsTheShowsRealTimeBack)
{
    clock_use_real_time_source(&hand_time);
    hand_now_ns = 1000000000;
    uint32_t handle = 0;
    MusicModule* module = play_two_cues_on(&fake_device, &handle);
    ASSERT_NE(module, nullptr);
    ASSERT_NE(device_render, nullptr);
    const uint64_t start = virtual_clock_samples();
    std::vector<int16_t> buffer(2 * 480);
    struct Step {
        uint64_t real_ms;  // real time since the song's start
        int pulls;         // 10 ms pulls the device has made by then
    };
    const Step steps[] = {
        {100, 10},  // on time
        {200, 20},  // on time
        {300, 20},  // 100 ms behind: real time goes back to the music's
        {400, 33},  // behind again
        {500, 50},  // ahead: nothing to do
    };
    const uint64_t slack_ms = music_behind_slack_ns / 1000000;
    uint64_t song_start_real = real_clock_ns();
    int pulled = 0;
    uint64_t show = 0;
    uint64_t held_back_ms = 0;
    for (const Step& step : steps) {
        hand_now_ns += step.real_ms * 1000000 - (real_clock_ns() - song_start_real);
        for (; pulled < step.pulls; ++pulled)
            device_render(buffer.data(), 480);
        show_time_to(start, ++show);
        uint64_t music_ms = 10u * static_cast<uint64_t>(step.pulls);
        uint64_t expected = std::min(step.real_ms, music_ms + slack_ms);
        held_back_ms += step.real_ms - expected;
        EXPECT_EQ((real_clock_ns() - song_start_real) / 1000000, expected) << step.real_ms;
    }
    EXPECT_EQ(held_back_ms, (300 - 200 - slack_ms) + (400 - 330 - slack_ms));
    EXPECT_EQ(music_output_held_back_ns(), held_back_ms * 1000000);
    stop_playing(handle, module);
    clock_use_real_time_source(nullptr);
    clock_use_real();
}

TEST(MusicOutput, ADeviceThatRendersAheadGetsEachCueWhenItsRowIsHeard)
{
    AudioDeviceBackend ahead = fake_device;
    ahead.reports_heard = true;
    uint32_t handle = 0;
    MusicModule* module = play_two_cues_on(&ahead, &handle);
    ASSERT_NE(module, nullptr);
    ASSERT_NE(device_render, nullptr);
    ASSERT_NE(device_heard, nullptr);
    const uint64_t start = virtual_clock_samples();

    // Both rows rendered, and the show past them, before the listener hears
    // either: the cues wait for the listener.
    std::vector<int16_t> buffer(2 * 512);
    for (int pull = 0; pull < 14; ++pull)
        device_render(buffer.data(), 512);
    show_time_to(start, 2);
    EXPECT_EQ(cues_seen, 0) << "cues go out by what is heard, not by what is rendered";
    struct Step {
        uint64_t heard;
        int cues;
    };
    const Step steps[] = {{0, 1}, {2000, 1}, {5759, 1}, {5760, 2}, {7000, 2}};
    for (const Step& step : steps) {
        device_heard(step.heard);
        show_time_to(start, step.heard + 3);
        EXPECT_EQ(cues_seen, step.cues) << "heard up to frame " << step.heard;
    }
    EXPECT_EQ(last_cue, 0x22u);

    music_stop_module(handle);
    device_heard(9000);  // a late report from a closed device changes nothing
    show_time_to(start, 10000);
    EXPECT_EQ(cues_seen, 2);
    music_free_module(module);
    music_close();
    platform_use_audio_device(nullptr);
}

// A stand-in for a device that renders its own copy of the song (a
// browser page's music worker): it keeps what it was given.
struct SongDevice {
    std::vector<uint8_t> module;
    uint64_t from = 0;
    SongStart start;
    AudioCueCallback cue = nullptr;
    int volume = -1;
    int opens = 0;
    bool paused = false;  // as last told
};
SongDevice song_device;

bool fake_open_song(const uint8_t* module, size_t size, const SongStart& start, AudioCueCallback cue, std::string*)
{
    song_device.module.assign(module, module + size);
    song_device.from = start.from_frame;
    song_device.start = start;
    song_device.cue = cue;
    ++song_device.opens;
    return true;
}

void fake_set_volume(int percent)
{
    song_device.volume = percent;
}

void fake_pause(bool paused)
{
    song_device.paused = paused;
}

AudioDeviceBackend own_copy_device()
{
    AudioDeviceBackend device = fake_device;
    device.open_song = fake_open_song;
    device.set_volume = fake_set_volume;
    device.pause = fake_pause;
    return device;
}

TEST(MusicOutput, ADeviceWithItsOwnCopyGetsTheModuleAndTheVolumeAndItsHeardCuesGoOutByTheShowsTime)
{
    const AudioDeviceBackend own = own_copy_device();
    song_device = SongDevice();
    music_output_set_volume(100);
    uint32_t handle = 0;
    MusicModule* module = play_two_cues_on(&own, &handle);
    ASSERT_NE(module, nullptr);
    ASSERT_EQ(song_device.opens, 1);
    EXPECT_EQ(device_render, nullptr) << "the show's own renderer is not pulled";
    EXPECT_EQ(song_device.module, support_data::read_file(two_cue_module()));
    EXPECT_EQ(song_device.from, 0u);
    EXPECT_EQ(song_device.volume, 100);
    ASSERT_NE(song_device.cue, nullptr);
    const uint64_t start = virtual_clock_samples();

    // Row 0 heard: out at the next move of the show's time.
    song_device.cue(0, 0x21);
    EXPECT_EQ(cues_seen, 0) << "cues go out on the show's thread only";
    show_time_to(start, 1);
    EXPECT_EQ(cues_seen, 1);
    // Row 1 heard while the show is behind it: it waits for the show's
    // time to reach its row, as headless.
    song_device.cue(5760, 0x22);
    show_time_to(start, 5759);
    EXPECT_EQ(cues_seen, 1);
    show_time_to(start, 5760);
    EXPECT_EQ(cues_seen, 2);
    EXPECT_EQ(last_cue, 0x22u);

    // The volume keys reach the device at once.
    music_output_set_volume(40);
    EXPECT_EQ(song_device.volume, 40);
    music_output_set_volume(0);
    EXPECT_EQ(song_device.volume, 0);

    music_stop_module(handle);
    EXPECT_EQ(device_closes, 1);
    song_device.cue(9000, 0x23);  // a late cue from a closed device changes nothing
    show_time_to(start, 10000);
    EXPECT_EQ(cues_seen, 2);
    music_output_set_volume(100);
    music_free_module(module);
    music_close();
    platform_use_audio_device(nullptr);
}

// A device with its own copy pulls nothing from the show's renderer: real
// time is not set back for the pulls it never makes.
TEST(MusicOutput, ADeviceWithItsOwnCopyNeverSetsTheShowsRealTimeBack)
{
    clock_use_real_time_source(&hand_time);
    hand_now_ns = 1000000000;
    const AudioDeviceBackend own = own_copy_device();
    song_device = SongDevice();
    uint32_t handle = 0;
    MusicModule* module = play_two_cues_on(&own, &handle);
    ASSERT_NE(module, nullptr);
    ASSERT_EQ(song_device.opens, 1);
    const uint64_t start = virtual_clock_samples();
    uint64_t song_start_real = real_clock_ns();
    for (uint64_t ms = 100; ms <= 500; ms += 100) {
        hand_now_ns += 100000000;
        show_time_to(start, ms * 48);
        EXPECT_EQ((real_clock_ns() - song_start_real) / 1000000, ms);
    }
    EXPECT_EQ(music_output_held_back_ns(), 0u);
    stop_playing(handle, module);
    clock_use_real_time_source(nullptr);
    clock_use_real();
}

TEST(MusicOutput, AtTheEndOfAFastForwardADeviceWithItsOwnCopyStartsWhereTheSongStands)
{
    const AudioDeviceBackend own = own_copy_device();
    song_device = SongDevice();
    clock_use_virtual(60);
    platform_use_audio_device(&own);
    cues_seen = 0;
    std::string load_warning;
    MusicModule* module = music_load_module(two_cue_module().c_str(), &load_warning);
    ASSERT_NE(module, nullptr);
    uint32_t handle = music_play_module(module);
    music_set_sync_callback(handle, count_cue);
    EXPECT_EQ(song_device.opens, 0) << "a fast-forward renders on the show's clock";
    // Past row 0 (heard on the virtual clock), short of row 1 at 5760.
    virtual_clock_advance(1000);
    EXPECT_EQ(cues_seen, 1);
    music_output_hand_over_to_real();
    clock_hand_over_to_real();
    ASSERT_EQ(song_device.opens, 1);
    // At the song's frame of the time reached (the show's renderer has
    // rendered on to the end of its 5 ms chunk), rendered from the song's
    // start: a late start's cues are the device's.
    EXPECT_EQ(song_device.from, 1000u);
    EXPECT_FALSE(song_device.start.at_row);
    EXPECT_FALSE(song_device.start.paused);
    const uint64_t start = virtual_clock_samples();
    song_device.cue(5760, 0x22);
    show_time_to(start, 5760 - song_device.from - 1);
    EXPECT_EQ(cues_seen, 1);
    show_time_to(start, 5760 - song_device.from);
    EXPECT_EQ(cues_seen, 2);
    music_stop_module(handle);
    music_free_module(module);
    music_close();
    platform_use_audio_device(nullptr);
    clock_use_virtual(60);
}

// Cues at rows 0 to 3 at speed 6, tempo 130: rows of 5538 frames, so that
// every row but the first starts inside a 5 ms chunk of the song.
std::vector<uint8_t> mid_chunk_cues()
{
    S3mSong song = music_test_song(1);
    song.initial_tempo = 130;
    song.patterns[0].rows[0][0] = music_note(0x40, 1);
    for (int row = 0; row < 4; ++row)
        song.patterns[0].rows[row][1] = music_effect('W', static_cast<uint8_t>(0x30 + row));
    return music_encode(song);
}

enum class Listener { headless, pulls, own_copy };

struct HandedOver {
    std::vector<HeardCue> cues;   // each with the show's time it went out at
    std::vector<int16_t> heard;   // what a device that pulls was given
    uint64_t from = 0;            // the song frame a device with its own copy was opened at
};

// Does with the song what the page's music worker does (music_engine.cpp):
// goes to song frame `from` unheard, forgetting the cues found on the way,
// then renders `frames` frames on, handing over each cue it finds.
void play_as_the_page_worker(const std::vector<uint8_t>& bytes, uint64_t from, uint64_t frames)
{
    std::string error;
    CueRenderer* renderer = cue_renderer_open(bytes.data(), bytes.size(), ModuleEnd::loop, &error);
    ASSERT_NE(renderer, nullptr) << error;
    std::vector<int16_t> samples(2 * from);
    cue_renderer_render(renderer, samples.data(), from);
    CueEvent event;
    while (cue_renderer_take(renderer, UINT64_MAX, &event)) {
    }
    samples.resize(2 * 1000);
    for (uint64_t done = 0; done < frames; done += 1000) {
        cue_renderer_render(renderer, samples.data(), 1000);
        while (cue_renderer_take(renderer, UINT64_MAX, &event))
            song_device.cue(event.frame, event.value);
    }
    cue_renderer_close(renderer);
}

// Plays the song from the show's time `song_start` on the virtual clock,
// moving the show's time to each multiple of `step` (800: each refresh at
// 60 Hz) up to `end`. Unless headless, the fast-forward ends at the show's
// time `hand_over`: the music and the clock go over to a device, which
// then renders (or is pulled for) the rest of the song at once.
HandedOver play_handing_over(Listener listener, const std::vector<uint8_t>& bytes, uint64_t song_start,
                             uint64_t hand_over, uint64_t step, uint64_t end)
{
    const AudioDeviceBackend own = own_copy_device();
    HandedOver run;
    heard_cues().clear();
    song_device = SongDevice();
    device_fails = false;
    music_output_set_unheard(false);
    music_output_set_volume(100);
    clock_use_virtual(60);
    platform_use_audio_device(listener == Listener::pulls ? &fake_device
                              : listener == Listener::own_copy ? &own : nullptr);
    virtual_clock_advance(song_start);
    std::string load_warning;
    MusicModule* module = music_load_module(write_temp_file("mid_chunk_cues.s3m", bytes).c_str(), &load_warning);
    EXPECT_NE(module, nullptr);
    uint32_t handle = music_play_module(module);
    music_set_sync_callback(handle, record_cue);
    auto step_to = [step](uint64_t until) {
        while (virtual_clock_samples() < until) {
            uint64_t now = virtual_clock_samples();
            virtual_clock_advance(std::min(until, (now / step + 1) * step) - now);
        }
    };
    step_to(hand_over);
    if (listener != Listener::headless) {
        music_output_hand_over_to_real();
        clock_hand_over_to_real();
        if (listener == Listener::pulls && device_render) {
            run.heard.resize(2 * (end - hand_over));
            for (uint64_t done = 0; done < end - hand_over; done += 480)
                device_render(run.heard.data() + 2 * done, static_cast<int>(std::min<uint64_t>(480, end - hand_over - done)));
        }
        if (listener == Listener::own_copy && song_device.opens == 1) {
            run.from = song_device.from;
            play_as_the_page_worker(bytes, song_device.from, end - hand_over);
        }
    }
    step_to(end);
    run.cues = heard_cues();
    music_stop_module(handle);
    music_free_module(module);
    music_close();
    platform_use_audio_device(nullptr);
    clock_use_virtual(60);
    return run;
}

// At the end of a fast-forward the song has been rendered on to the end of
// the 5 ms chunk holding the show's time. After the hand-over the song's
// frame at each show time is still the headless one: a cue goes out at the
// same show time (a scene ends at the same frame, even for a cue one frame
// after a refresh), the frames already rendered are heard first, and a
// device with its own copy starts at the very frame reached.
TEST(MusicOutput, AfterAFastForwardTheDevicesCuesGoOutAtTheHeadlessShowTimes)
{
    const std::vector<uint8_t> bytes = mid_chunk_cues();
    ASSERT_FALSE(bytes.empty());
    // The song frames of the rows, from a headless run moved a frame at a time.
    const HandedOver rows = play_handing_over(Listener::headless, bytes, 0, 0, 1, 20000);
    ASSERT_EQ(rows.cues.size(), 4u);
    const uint64_t row1 = rows.cues[1].at;
    ASSERT_NE(row1 % cue_chunk_frames, 0u);
    // Row 1 sounds one frame after a refresh boundary.
    const uint64_t after_refresh = (row1 / 800 + 1) * 800 + 1 - row1;
    struct Case {
        const char* what;
        uint64_t song_start, hand_over, step;
    };
    const Case cases[] = {
        {"a refresh at a time, row 1 a frame after a refresh", after_refresh, (row1 / 800 - 1) * 800, 800},
        {"a frame at a time, at the start of a chunk", 100, 100 + 4800, 1},
        {"a frame at a time, a frame before row 1 (its cue found in the fast-forward)", 100, 100 + row1 - 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t end = c.song_start + 20000;
        const HandedOver headless = play_handing_over(Listener::headless, bytes, c.song_start, 0, c.step, end);
        ASSERT_EQ(headless.cues.size(), 4u);
        if (c.step == 800) {
            EXPECT_EQ(headless.cues[1].at, c.song_start + row1 + 799) << "row 1 goes out at the next refresh";
        }
        // The song as headless renders it, for what the device that pulls hears.
        std::string error;
        CueRenderer* renderer = cue_renderer_open(bytes.data(), bytes.size(), ModuleEnd::loop, &error);
        ASSERT_NE(renderer, nullptr) << error;
        std::vector<int16_t> song(2 * (end - c.song_start));
        cue_renderer_render(renderer, song.data(), end - c.song_start);
        cue_renderer_close(renderer);
        for (Listener listener : {Listener::pulls, Listener::own_copy}) {
            const char* name = listener == Listener::pulls ? "pulled" : "own copy";
            const HandedOver run = play_handing_over(listener, bytes, c.song_start, c.hand_over, c.step, end);
            ASSERT_EQ(run.cues.size(), headless.cues.size()) << name;
            for (size_t i = 0; i < run.cues.size(); ++i) {
                EXPECT_EQ(run.cues[i].value, headless.cues[i].value) << name << " cue " << i;
                EXPECT_EQ(run.cues[i].at, headless.cues[i].at) << name << " cue " << i;
            }
            if (listener == Listener::own_copy) {
                EXPECT_EQ(run.from, c.hand_over - c.song_start);
            }
            if (listener == Listener::pulls) {
                // Heard from the frame the show had reached on.
                const auto first = static_cast<ptrdiff_t>(2 * (c.hand_over - c.song_start));
                ASSERT_EQ(run.heard.size(), song.size() - static_cast<size_t>(first));
                EXPECT_TRUE(std::equal(run.heard.begin(), run.heard.end(), song.begin() + first))
                    << "the device does not hear the song from the frame the show had reached";
            }
        }
    }
}

// After a seek the cues come from the song's timeline: a device with its own
// copy is given the row that holds the frame it starts at (the page's worker
// goes there rather than render the song from its start), and whether the
// show is paused (it is then not to be heard). The cues it sends are not the
// show's: the timeline's go out at the headless show times.
TEST(MusicOutput, AfterASeekADeviceWithItsOwnCopyIsGivenTheRowAndItsCuesAreNotTheShows)
{
    const std::vector<uint8_t> bytes = mid_chunk_cues();
    ASSERT_FALSE(bytes.empty());
    const uint64_t song_start = 100, end = song_start + 6 * 5538;
    // The headless show times of the four cues.
    const HandedOver headless = play_handing_over(Listener::headless, bytes, song_start, 0, 1, end);
    ASSERT_EQ(headless.cues.size(), 4u);
    struct Case {
        const char* what;
        uint64_t checkpoint, target;  // song frames
        int row;                      // the row holding the target
        bool paused;
    };
    const Case cases[] = {
        {"forward into row 2", 1000, 2 * 5538 + 700, 2, false},
        {"back into row 1, from a checkpoint in row 0", 1000, 5538 + 1, 1, false},
        {"onto row 3's first frame, paused", 5538 + 300, 3 * 5538, 3, true},
    };
    const AudioDeviceBackend own = own_copy_device();
    // A frame at a time, as the headless run above.
    auto step_to = [](uint64_t until) {
        while (virtual_clock_samples() < until)
            virtual_clock_advance(1);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        heard_cues().clear();
        song_device = SongDevice();
        music_output_set_unheard(false);
        clock_use_virtual(60);
        platform_use_audio_device(&own);
        virtual_clock_advance(song_start);
        std::string load_warning;
        MusicModule* module = music_load_module(write_temp_file("seek_cues.s3m", bytes).c_str(), &load_warning);
        ASSERT_NE(module, nullptr);
        uint32_t handle = music_play_module(module);
        music_set_sync_callback(handle, record_cue);
        music_output_prepare_seeking();
        // Played past the checkpoint, then put back there and on to the target.
        virtual_clock_advance(c.checkpoint);
        StateWriter checkpoint;
        music_output_save(checkpoint);
        virtual_clock_advance(4 * 5538);
        music_output_begin_seek();
        heard_cues().clear();
        virtual_clock_set(song_start + c.checkpoint);
        StateReader reader = state_reader(checkpoint.bytes);
        ASSERT_TRUE(music_output_restore(reader, virtual_clock_samples()));
        step_to(song_start + c.target);
        music_output_set_paused(c.paused);
        ASSERT_TRUE(music_output_land());
        music_output_hand_over_to_real();
        clock_hand_over_to_real();
        ASSERT_EQ(song_device.opens, 1);
        EXPECT_EQ(song_device.from, c.target);
        EXPECT_TRUE(song_device.start.at_row);
        EXPECT_EQ(song_device.start.order, 0);
        EXPECT_EQ(song_device.start.row, c.row);
        EXPECT_EQ(song_device.start.row_start, static_cast<uint64_t>(c.row) * 5538);
        EXPECT_EQ(song_device.start.paused, c.paused);
        EXPECT_EQ(song_device.paused, c.paused);
        music_output_set_paused(false);
        EXPECT_FALSE(song_device.paused);
        // The device, gone to that row as the page's worker goes, hands over
        // the cues it finds, and a stray one besides: none is the show's.
        std::string error;
        CueRenderer* renderer = cue_renderer_open(bytes.data(), bytes.size(), ModuleEnd::loop, &error);
        ASSERT_NE(renderer, nullptr) << error;
        RowPass row;
        row.order = song_device.start.order;
        row.row = song_device.start.row;
        row.start = song_device.start.row_start;
        ASSERT_TRUE(cue_renderer_seek(renderer, row, song_device.from));
        std::vector<int16_t> samples(2 * (end - song_start - c.target));
        cue_renderer_render(renderer, samples.data(), end - song_start - c.target);
        CueEvent event;
        while (cue_renderer_take(renderer, UINT64_MAX, &event))
            song_device.cue(event.frame, static_cast<uint8_t>(event.value + 0x40));
        cue_renderer_close(renderer);
        song_device.cue(c.target + 1, 0x7F);
        step_to(end);
        // The rows after the checkpoint (those before the target went out
        // as the show went there), each once, at the headless show time.
        std::vector<HeardCue> expected;
        for (const HeardCue& cue : headless.cues)
            if (cue.at > song_start + c.checkpoint)
                expected.push_back(cue);
        ASSERT_EQ(heard_cues().size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(heard_cues()[i].value, expected[i].value) << "cue " << i;
            EXPECT_EQ(heard_cues()[i].at, expected[i].at) << "cue " << i;
        }
        music_stop_module(handle);
        music_free_module(module);
        music_output_end_seeking();
        music_close();
        platform_use_audio_device(nullptr);
        clock_use_virtual(60);
    }
}

TEST(MusicOutput, WithoutADeviceTheSongRendersWithTheShowsTimeAfterOneWarning)
{
    clock_use_real();
    platform_use_audio_device(&fake_device);
    device_fails = true;
    cues_seen = 0;
    std::string load_warning;
    MusicModule* module = music_load_module(two_cue_module().c_str(), &load_warning);
    ASSERT_NE(module, nullptr);
    testing::internal::CaptureStderr();
    uint32_t handle = music_play_module(module);
    music_set_sync_callback(handle, count_cue);
    std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_NE(warning.find("no sound card here"), std::string::npos) << warning;
    EXPECT_EQ(std::count(warning.begin(), warning.end(), '\n'), 1) << warning;

    // Nothing sounds, but the cues come on the show's time as headless:
    // row 1 at 120 ms.
    const uint64_t start = virtual_clock_samples();
    show_time_to(start, 1);
    EXPECT_EQ(cues_seen, 1);
    show_time_to(start, 5759);
    EXPECT_EQ(cues_seen, 1);
    show_time_to(start, 5760);
    EXPECT_EQ(cues_seen, 2);
    EXPECT_EQ(last_cue, 0x22u);

    stop_playing(handle, module);
}

TEST(MusicOutput, CuesWaitForTheCallbackAndStopWithTheModule)
{
    // Virtual clock: cues that fall due before a callback is registered
    // are kept for it; after stop nothing more arrives.
    heard_cues().clear();
    clock_use_virtual(60);
    std::string load_warning;
    MusicModule* module = music_load_module(two_cue_module().c_str(), &load_warning);
    ASSERT_NE(module, nullptr);
    uint32_t handle = music_play_module(module);
    virtual_clock_advance(48000 / 10);
    music_set_sync_callback(handle, record_cue);
    virtual_clock_advance(1);
    ASSERT_EQ(heard_cues().size(), 1u);
    EXPECT_EQ(heard_cues()[0].value, 0x21);
    music_stop_module(handle);
    virtual_clock_advance(48000);
    EXPECT_EQ(heard_cues().size(), 1u);
    music_free_module(module);
    music_close();
}

TEST(MusicGlue, SyncCallbackStoresTheLowEightBits)
{
    const std::pair<uint32_t, uint8_t> cases[] = {{0, 0}, {5, 5}, {241, 241}, {0x1FF, 0xFF}, {0x100, 0}, {0xFFFFFF09, 9}};
    for (auto [value, stored] : cases) {
        music_sync = 77;
        music_sync_callback(value);
        EXPECT_EQ(music_sync.load(), stored) << value;
    }
}

TEST(MusicGlue, StartMusicPlaysBrovanelS3mFromTheDataFolderAndCuesReachMusicSync)
{
    reset_shared_state();
    reset_timer();
    clock_use_virtual(60);
    std::string folder = temp_path("data");
    mkdir(folder.c_str(), 0777);
    S3mSong song = music_test_song(1);
    song.patterns[0].rows[2][0] = music_effect('W', 0x0C);
    std::vector<uint8_t> bytes = music_encode(song);
    FILE* file = std::fopen((folder + "/BROVANEL.S3M").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    set_data_folder(folder);

    start_music();
    EXPECT_NE(music_module, nullptr);
    EXPECT_NE(play_handle, 0u);
    EXPECT_TRUE(timer_running());
    virtual_clock_advance(2 * 5760 - 1);
    EXPECT_EQ(music_sync.load(), 0);
    virtual_clock_advance(1);
    EXPECT_EQ(music_sync.load(), 0x0C);
    stop_music();
    EXPECT_EQ(music_module, nullptr);
    set_data_folder(".");
    reset_timer();
}

}  // namespace
