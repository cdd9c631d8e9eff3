// The real-time refresh without a real monitor: the platform's real clock
// runs on a simulated machine (each clock reading costs a little time,
// sleeps wake late, making and converting a frame cost what the case says)
// and the display's present on a simulated monitor that may wait for its
// blank. A scene played that way must make the same frames with the same
// ticks as the headless show; those it shows come at their boundary (or the
// monitor's first blank after it), and a machine that falls behind leaves
// frames out rather than push the rest of the show back.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/display.h"
#include "core/frame_times.h"
#include "core/state.h"
#include "core/timer.h"
#include "platform/clock.h"
#include "platform/virtual_clock.h"
#include "platform/display.h"
#include "platform/headless_display.h"
#include "platform/refresh_pacer.h"
#include "scenes/window_scene.h"
#include "support_data.h"
#include "support_effect_scenes.h"

namespace {

// --- the simulated machine and monitor -----------------------------------
struct Machine {
    uint64_t now = 0;               // ns
    uint64_t reading_cost = 3000;   // each reading of the clock
    uint64_t oversleep = 120000;    // a sleep wakes this late
    uint64_t frame_cost = 2000000;  // converting a frame into the back buffer
    uint64_t make_cost = 0;         // making a frame: the scene's own work
    uint32_t stall_at_ms = 0;       // the frame made at this show time...
    uint64_t stall = 0;             // ...costs this much more, once
    int monitor_hz = 0;             // 0: a present that never waits
    bool blank_waits = true;        // false: a driver that ignores vsync
    uint64_t blank_phase = 0;       // first blank, ns
    bool page = false;              // a browser's page: its animation frames are the blanks
};
Machine machine;

uint64_t machine_now()
{
    machine.now += machine.reading_cost;
    return machine.now;
}

void machine_sleep(uint64_t ns)
{
    machine.now += ns + machine.oversleep;
}

const RealTimeSource machine_time = {machine_now, machine_sleep};

// What each flip showed: when in show time and in real time, with which
// tick count, and what.
struct Shown {
    uint32_t ms;
    uint32_t clock;
    uint64_t hash;
    uint64_t real_ns;
};
std::vector<Shown> shown;
uint32_t escape_at_ms = 0;
bool escape_sent = false;

uint64_t front_hash()
{
    int pitch = 0;
    const uint8_t* front = headless_front_buffer(&pitch);
    uint64_t hash = 1469598103934665603ull;
    for (int i = 0; i < pitch * 200; ++i)
        hash = (hash ^ front[i]) * 1099511628211ull;
    return hash;
}

bool sim_open(int width, int height, const char* title, const DisplayOptions& options, PixelFormatInfo* format,
              std::string* error)
{
    // The backend's own choice, as the window backend (or the page's) makes it.
    set_present_pacing(machine.page ? PresentPacing::animation_frame
                                    : choose_present_pacing(machine.monitor_hz, clock_refresh_rate()));
    return headless_display_backend()->open(width, height, title, options, format, error);
}

bool sim_poll_event(PlatformEvent* event)
{
    if (!escape_sent && platform_clock_peek() >= escape_at_ms) {
        escape_sent = true;
        *event = {PlatformEventKind::key_down, key_escape};
        return true;
    }
    if (headless_display_backend()->poll_event(event))
        return true;
    // The end of a frame's pump: the frame has been made.
    if (!clock_is_virtual()) {
        machine.now += machine.make_cost;
        if (machine.stall > 0 && platform_clock_peek() >= machine.stall_at_ms) {
            machine.now += machine.stall;
            machine.stall = 0;
        }
    }
    return false;
}

bool sim_lock(uint8_t** pixels, int* pitch)
{
    if (!clock_is_virtual())
        machine.now += machine.frame_cost;
    return headless_display_backend()->lock(pixels, pitch);
}

// The first blank at or after machine time `ns`.
uint64_t blank_from(uint64_t ns)
{
    uint64_t period = 1000000000ull / static_cast<uint64_t>(machine.monitor_hz);
    uint64_t n = ns <= machine.blank_phase ? 0 : (ns - machine.blank_phase + period - 1) / period;
    return machine.blank_phase + n * period;
}

void sim_flip()
{
    if (!clock_is_virtual() && present_pacing() == PresentPacing::animation_frame) {
        // The page's present: the frame is put on the canvas at the first
        // animation frame from the time the pacer names on.
        uint64_t from = pace_present_from_ns();
        uint64_t real = real_clock_ns();
        machine.now = blank_from(machine.now + (from > real ? from - real : 0));
        headless_display_backend()->flip();
        shown.push_back({platform_clock_peek(), demo_clock, front_hash(), real_clock_ns()});
        return;
    }
    headless_display_backend()->flip();
    if (!clock_is_virtual() && machine.monitor_hz > 0 && machine.blank_waits &&
        present_pacing() != PresentPacing::wait) {
        // The present returns at the next blank.
        uint64_t period = 1000000000ull / static_cast<uint64_t>(machine.monitor_hz);
        uint64_t n = machine.now < machine.blank_phase ? 0 : (machine.now - machine.blank_phase) / period + 1;
        machine.now = machine.blank_phase + n * period;
    }
    shown.push_back({platform_clock_peek(), demo_clock, front_hash(), clock_is_virtual() ? 0 : real_clock_ns()});
}

DisplayBackend simulated_backend()
{
    DisplayBackend backend = *headless_display_backend();
    backend.open = sim_open;
    backend.poll_event = sim_poll_event;
    backend.lock = sim_lock;
    backend.flip = sim_flip;
    return backend;
}
DisplayBackend sim_backend = simulated_backend();

std::vector<FixturePicture> window_pictures()
{
    auto rgb = [](int c) { return static_cast<uint32_t>((c * 4 & 0xFC) << 16 | ((255 - c) & 0xFC) << 8 | (c / 2 & 0xFC)); };
    return {
        fixture_picture("pas2.gif", 640, 200, [](int i) { return 1 + ((i % 640) / 8 + i / 640) % 200; }, rgb),
        fixture_picture("Finestr.gif", 320, 200, [](int i) { return (i / 320 < 20 || i % 320 < 20) ? 7 : 255; }, rgb),
    };
}

// Plays the window scene from a fresh start until Escape at `seconds`;
// real time on the simulated machine unless `headless`.
std::vector<Shown> play_window_scene(bool headless, uint32_t seconds)
{
    LowResolutionFrames frames(320, 200);
    write_fixture_archive("brovanel-test-pacing", window_pictures());
    palette_a = static_cast<uint8_t*>(std::calloc(768, 1));
    if (headless) {
        clock_use_virtual(60);
    } else {
        clock_use_real_time_source(&machine_time);
        clock_use_real(60);
    }
    reset_refresh_pacer();
    platform_use_display_backend(&sim_backend);
    open_display(320, 200, "test");
    start_timer();
    shown.clear();
    escape_at_ms = seconds * 1000;
    escape_sent = false;
    EXPECT_FALSE(run_window_scene());
    std::free(palette_a);
    palette_a = nullptr;
    clock_use_real_time_source(nullptr);
    clock_use_virtual(60);
    platform_use_display_backend(headless_display_backend());
    return shown;
}

struct MonitorCase {
    const char* name;
    int monitor_hz;
    bool blank_waits;
    PresentPacing pacing;
};

// The headless frame shown at the same show time as `frame`, or none.
const Shown* headless_twin(const std::vector<Shown>& reference, const Shown& frame)
{
    auto at = std::lower_bound(reference.begin(), reference.end(), frame.ms,
                               [](const Shown& s, uint32_t ms) { return s.ms < ms; });
    return at != reference.end() && at->ms == frame.ms ? &*at : nullptr;
}

// How far from its refresh boundary in real time a frame was shown, in ns.
int64_t off_boundary_ns(const Shown& frame)
{
    return static_cast<int64_t>(frame.real_ns) - static_cast<int64_t>(uint64_t{frame.ms} * 1000000);
}

TEST(RefreshPacing, RealTimeShowsTheHeadlessFramesAndTicksOnTheirBoundaries)
{
    std::vector<Shown> reference = play_window_scene(true, 3);
    RefreshCounts headless = refresh_counts();
    ASSERT_GE(reference.size(), 170u);
    const MonitorCase cases[] = {
        {"60 Hz monitor", 60, true, PresentPacing::vsync},
        {"144 Hz monitor", 144, true, PresentPacing::wait_then_vsync},
        {"30 Hz monitor, vsync turned off", 30, true, PresentPacing::wait},
        {"no vsync", 0, true, PresentPacing::wait},
        {"60 Hz, a driver that ignores vsync", 60, false, PresentPacing::vsync},
    };
    for (const MonitorCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (uint64_t phase : {0ull, 4100000ull, 12900000ull}) {
            SCOPED_TRACE(phase);
            machine = Machine();
            machine.monitor_hz = c.monitor_hz;
            machine.blank_waits = c.blank_waits;
            machine.blank_phase = phase;
            std::vector<Shown> real = play_window_scene(false, 3);
            EXPECT_EQ(present_pacing(), c.pacing);
            // Every frame made in time is shown: the same frames, at the same
            // show times, with the same tick counts.
            ASSERT_EQ(real.size(), reference.size());
            EXPECT_EQ(refresh_counts().not_shown, 0u);
            EXPECT_EQ(refresh_counts().flips, headless.flips);
            int off_show = 0, off_real = 0;
            for (size_t i = 0; i < real.size(); ++i) {
                off_show += real[i].ms != reference[i].ms || real[i].clock != reference[i].clock ||
                            real[i].hash != reference[i].hash;
                int64_t off = off_boundary_ns(real[i]);
                // A monitor's blank lies anywhere in the refresh: the present
                // lands on the first one after the frame is ready.
                off_real += off < -8400000 || off > 16700000;
            }
            EXPECT_EQ(off_show, 0) << "frames that differ from the headless ones";
            EXPECT_EQ(off_real, 0) << "frames shown more than half a refresh before or a refresh after their boundary";
        }
    }
}

struct FallingBehindCase {
    const char* name;
    uint64_t make_ms;
    uint64_t stall_ms;
};

// A machine that falls behind leaves frames out until it has caught up;
// the tick and the flips stay those of the headless show, and what is shown
// is the headless frame of that moment.
TEST(RefreshPacing, LateFramesAreLeftOutAndTheShowStaysOnItsHeadlessTimeline)
{
    std::vector<Shown> reference = play_window_scene(true, 3);
    RefreshCounts headless = refresh_counts();
    const uint32_t headless_clock = demo_clock;
    const FallingBehindCase cases[] = {
        {"frames made in 5 ms", 5, 0},
        {"frames made in 20 ms", 20, 0},
        {"frames made in 40 ms", 40, 0},
        {"frames made in 100 ms", 100, 0},
        {"frames made in 5 ms, one stall of 200 ms", 5, 200},
    };
    for (const FallingBehindCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A precise wait for each boundary (no monitor's blank), so that a
        // frame on time is shown on its boundary to the microsecond.
        machine = Machine();
        machine.make_cost = c.make_ms * 1000000;
        machine.stall = c.stall_ms * 1000000;
        machine.stall_at_ms = 1000;
        std::vector<Shown> real = play_window_scene(false, 3);
        RefreshCounts counts = refresh_counts();
        // The same frames made, the same ticks counted.
        EXPECT_EQ(counts.flips, headless.flips);
        EXPECT_EQ(demo_clock, headless_clock);
        EXPECT_EQ(counts.shown + counts.not_shown, counts.flips);
        EXPECT_EQ(counts.shown, real.size());
        // Each frame shown is the headless frame of its show time.
        int differ = 0;
        for (const Shown& frame : real) {
            const Shown* twin = headless_twin(reference, frame);
            differ += !twin || twin->hash != frame.hash || twin->clock != frame.clock;
        }
        EXPECT_EQ(differ, 0);
        // Never longer than the longest unshown stretch without a frame (the
        // stall itself aside), nor a late frame shown sooner.
        for (size_t i = 1; i < real.size(); ++i) {
            uint64_t gap = real[i].real_ns - real[i - 1].real_ns;
            EXPECT_LE(gap, longest_unshown_ns + (c.make_ms + 2 + c.stall_ms) * 1000000 + 1000000) << "frame " << i;
        }
        if (c.make_ms == 5 && c.stall_ms == 0) {
            EXPECT_EQ(counts.not_shown, 0u);
        } else if (c.make_ms == 5) {
            // Left out while catching up after the stall, then on time again:
            // the last second is shown whole, each frame on its boundary.
            EXPECT_GT(counts.not_shown, 5u);
            EXPECT_LT(counts.not_shown, 40u);
            size_t on_time = 0;
            for (const Shown& frame : real)
                on_time += frame.ms >= 2000 && off_boundary_ns(frame) >= 0 && off_boundary_ns(frame) <= 1000000;
            EXPECT_GE(on_time, 59u);
        } else {
            // More than a refresh a frame: the show can never catch up. A late
            // frame is shown only once nothing has been for longest_unshown_ns,
            // which frames of 100 ms each always are.
            EXPECT_GT(counts.late, counts.flips - 2);
            EXPECT_GT(recent_frame_work_ns(), c.make_ms * 1000000 - 1000000);
            if (c.make_ms * 1000000 < longest_unshown_ns) {
                EXPECT_GT(counts.not_shown, counts.shown);
                EXPECT_LE(counts.shown, machine.now / longest_unshown_ns + 3);
            } else {
                EXPECT_EQ(counts.not_shown, 0u);
            }
        }
    }
}

// A page presents at its animation frames, at whatever rate the display
// (or a throttled tab) gives them, without measuring it: the show makes
// the headless frames with the headless ticks, shows each at the animation
// frame nearest its boundary when the display is as fast as the refresh or
// faster, and on a slower one leaves out what it cannot show in time.
TEST(RefreshPacing, APageShowsTheFrameWhoseTimeHasComeAtEachAnimationFrame)
{
    std::vector<Shown> reference = play_window_scene(true, 3);
    RefreshCounts headless = refresh_counts();
    const uint32_t headless_clock = demo_clock;
    for (int hz : {60, 120, 144, 30}) {
        SCOPED_TRACE(hz);
        for (uint64_t phase : {0ull, 4100000ull, 12900000ull}) {
            SCOPED_TRACE(phase);
            machine = Machine();
            machine.page = true;
            machine.monitor_hz = hz;
            machine.blank_phase = phase;
            std::vector<Shown> real = play_window_scene(false, 3);
            RefreshCounts counts = refresh_counts();
            EXPECT_EQ(present_pacing(), PresentPacing::animation_frame);
            EXPECT_EQ(counts.flips, headless.flips);
            EXPECT_EQ(demo_clock, headless_clock);
            EXPECT_EQ(counts.shown, real.size());
            int differ = 0, off_real = 0;
            const int64_t display_period = 1000000000ll / hz;
            for (const Shown& frame : real) {
                const Shown* twin = headless_twin(reference, frame);
                differ += !twin || twin->hash != frame.hash || twin->clock != frame.clock;
                // From half a refresh before its boundary to the first
                // animation frame after it has been made: at most a refresh
                // after the boundary at the display's rate or faster (in step
                // with the animation frames, a frame is made just after one),
                // up to a display period and half a refresh on a slower one.
                int64_t off = off_boundary_ns(frame);
                int64_t latest = hz >= 60 ? 16700000 : display_period + 8400000;
                off_real += off < -8400000 || off > latest;
            }
            EXPECT_EQ(differ, 0);
            EXPECT_EQ(off_real, 0) << "frames shown away from their boundary";
            if (hz >= 60) {
                EXPECT_EQ(counts.not_shown, 0u);
            } else {
                // Every other frame, near enough: no frame waits for an
                // animation frame that comes after the next one's boundary.
                EXPECT_GE(counts.shown, counts.flips / 2 - 3);
                EXPECT_LE(counts.shown, counts.flips / 2 + 3);
            }
            // Intervals of whole display periods: one frame per animation
            // frame at most.
            for (size_t i = 1; i < real.size(); ++i)
                EXPECT_GE(real[i].real_ns - real[i - 1].real_ns, static_cast<uint64_t>(display_period) - 100000)
                    << "frame " << i;
        }
    }
}

// One line of --frame-times: the boundary and when it was shown, what the
// frame took to make and to present (us; -1 for "-").
struct TimesLine {
    int64_t boundary, shown, make, present;
};

std::vector<TimesLine> read_times_lines(const std::string& path)
{
    std::vector<TimesLine> lines;
    std::ifstream file(path);
    auto value = [](const std::string& word) { return word == "-" ? int64_t{-1} : std::stoll(word); };
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        // The scene's name may be empty here (no sequence runs): the times
        // are the last four fields.
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string word; fields >> word;)
            words.push_back(word);
        if (words.size() < 4)
            continue;
        size_t n = words.size();
        lines.push_back({value(words[n - 4]), value(words[n - 3]), value(words[n - 2]), value(words[n - 1])});
    }
    return lines;
}

// --frame-times says what each frame cost: its making (the scene's own work,
// the show's waits left out) and its present (conversion and the display's
// present, the wait for its boundary left out), so that a gap in the picture
// shows where the time went. Here the machine makes each frame in 5 ms and
// converts it in 2, and one frame's making stalls for 300 ms.
TEST(RefreshPacing, FrameTimesTellEachFramesMakingAndPresent)
{
    std::string folder = support_data::make_scratch_folder();
    std::string error;
    machine = Machine();
    machine.make_cost = 5000000;
    machine.frame_cost = 2000000;
    machine.stall = 300000000;
    machine.stall_at_ms = 1000;
    ASSERT_TRUE(frame_times_start(folder + "/times.txt", &error)) << error;
    play_window_scene(false, 3);
    ASSERT_TRUE(frame_times_finish(&error)) << error;
    std::vector<TimesLine> lines = read_times_lines(folder + "/times.txt");
    ASSERT_GE(lines.size(), 170u);
    // The first frame of a run has no making time; shown frames a present.
    EXPECT_EQ(lines[0].make, -1);
    int wrong_make = 0, wrong_present = 0, stalled = 0, left_out = 0;
    size_t stall_line = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        const TimesLine& line = lines[i];
        if (line.shown < 0) {
            ++left_out;
            wrong_present += line.present != -1;
        } else if (line.present >= 0) {
            // Converted and presented (2 ms), or an unchanged frame (nothing).
            wrong_present += !(line.present < 100 || (line.present >= 2000 && line.present < 2300));
        } else {
            ++wrong_present;
        }
        if (line.make >= 300000) {
            ++stalled;
            stall_line = i;
            EXPECT_LT(line.make, 306000);
        } else {
            // 5 ms and the clock's readings.
            wrong_make += line.make < 5000 || line.make > 5600;
        }
    }
    EXPECT_EQ(wrong_make, 0) << "making times other than the machine's 5 ms";
    EXPECT_EQ(wrong_present, 0) << "present times other than the machine's 2 ms";
    EXPECT_EQ(stalled, 1);
    // The stalled frame is shown (nothing was for longer than the longest
    // unshown stretch), late by the stall; those after it are left out while
    // the show catches up.
    ASSERT_GT(stall_line, 0u);
    EXPECT_GE(lines[stall_line].shown - lines[stall_line].boundary, 290000);
    EXPECT_GT(left_out, 5);
    EXPECT_EQ(lines[stall_line + 1].shown, -1);
}

TEST(RefreshPacing, PacingFollowsTheMonitorsRate)
{
    struct Case {
        int monitor_hz;
        int refresh;
        PresentPacing pacing;
    };
    const Case cases[] = {
        {60, 60, PresentPacing::vsync},           {59, 60, PresentPacing::vsync},
        {61, 60, PresentPacing::vsync},           {70, 70, PresentPacing::vsync},
        {75, 60, PresentPacing::wait_then_vsync}, {144, 60, PresentPacing::wait_then_vsync},
        {50, 60, PresentPacing::wait},            {30, 60, PresentPacing::wait},
        {0, 60, PresentPacing::wait},             {60, 70, PresentPacing::wait},
    };
    for (const Case& c : cases)
        EXPECT_EQ(choose_present_pacing(c.monitor_hz, c.refresh), c.pacing) << c.monitor_hz << " Hz at " << c.refresh;
}

TEST(RefreshPacing, TheRefreshRateSetsTheVirtualFlipAndTheRealWait)
{
    // Headless at 70 Hz: boundaries every 48000 / 70 samples, rounded up.
    LowResolutionFrames frames(320, 200);
    clock_use_virtual(70);
    std::vector<uint32_t> true_color(640 * 480, 0);
    for (int i = 0; i < 70; ++i)
        show_true_color_frame(true_color.data());
    EXPECT_EQ(virtual_clock_samples(), 48000u);
    // Real time at 70 Hz with no vsync: 70 flips take a second.
    machine = Machine();
    clock_use_real_time_source(&machine_time);
    clock_use_real(70);
    reset_refresh_pacer();
    set_present_pacing(PresentPacing::wait);
    for (int i = 0; i < 70; ++i)
        show_true_color_frame(true_color.data());
    EXPECT_GE(real_clock_ns(), 1000000000u);
    EXPECT_LT(real_clock_ns(), 1000000000u + 1000000000u / 70);
    EXPECT_EQ(refresh_counts().flips, 70u);
    clock_use_real_time_source(nullptr);
    clock_use_virtual(60);
}

}  // namespace
