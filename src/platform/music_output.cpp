#include "platform/music_output.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/audio_digest.h"
#include "platform/audio_device.h"
#include "platform/capture.h"
#include "platform/clock.h"
#include "platform/cue_renderer.h"

namespace {

enum class Output { none, device, silent, virtual_clock };

struct Playback {
    Output output = Output::none;
    CueRenderer* renderer = nullptr;
    // Virtual clock: the virtual time at which the song started, and the
    // song's frames rendered since (silence after the end included).
    uint64_t virtual_start = 0;
    uint64_t song_frames = 0;
    // Silent thread.
    std::thread thread;
    std::atomic<bool> stopping{false};
    std::atomic<bool> paused{false};
};

Playback playback;
std::atomic<MusicSyncCallback> sync_callback{nullptr};
std::atomic<int> volume_percent{100};

// Hands every queued cue whose row starts before song frame `before` to
// the callback, in order. Without a callback they stay queued.
void deliver_cues(CueRenderer* renderer, uint64_t before)
{
    MusicSyncCallback callback = sync_callback.load();
    if (!callback)
        return;
    CueEvent event;
    while (cue_renderer_take(renderer, before, &event))
        callback(event.value);
}

// Renders whole chunks until song frame `frame` is rendered, so that every
// row that has begun by then has been seen; each chunk also goes to `sink`.
template <typename Sink>
void render_through(CueRenderer* renderer, uint64_t* song_frames, uint64_t frame, Sink sink)
{
    int16_t samples[2 * cue_chunk_frames];
    while (*song_frames <= frame) {
        size_t n = static_cast<size_t>(cue_chunk_frames - *song_frames % cue_chunk_frames);
        cue_renderer_render(renderer, samples, n);
        sink(samples, n);
        *song_frames += n;
    }
}

// --- audio device --------------------------------------------------------
// The device pulls buffers on its own thread. Cues found while rendering a
// buffer are delivered at the next pull, when that buffer starts to play;
// or, from a device that renders far ahead and says what is heard, when
// their row reaches the listener.
CueRenderer* device_renderer = nullptr;
bool device_reports_heard = false;
// The song frame the device's stream began with.
uint64_t device_start_frame = 0;

void device_pull(int16_t* samples, int frames)
{
    if (!device_reports_heard)
        deliver_cues(device_renderer, cue_renderer_frames(device_renderer));
    cue_renderer_render(device_renderer, samples, static_cast<size_t>(frames));
    // The volume touches only what is heard, after the cues are found.
    int volume = volume_percent.load();
    if (volume < 100) {
        for (int i = 0; i < 2 * frames; ++i)
            samples[i] = static_cast<int16_t>(samples[i] * volume / 100);
    }
}

void device_heard(uint64_t frame)
{
    if (device_renderer && device_reports_heard)
        deliver_cues(device_renderer, device_start_frame + frame + 1);
}

// --- silent thread -------------------------------------------------------
// Without a device the song still runs at real speed, so that its cues
// arrive on time; the rendered sound is thrown away.
// It starts wherever the renderer stands (the start of the song, or the
// end of a fast-forward) and stands still while paused.
void silent_thread(CueRenderer* renderer)
{
    using steady = std::chrono::steady_clock;
    steady::time_point last = steady::now();
    uint64_t song_frames = cue_renderer_frames(renderer);
    uint64_t start_frame = song_frames;
    int64_t played_us = 0;
    while (!playback.stopping.load()) {
        steady::time_point moment = steady::now();
        if (!playback.paused.load())
            played_us += std::chrono::duration_cast<std::chrono::microseconds>(moment - last).count();
        last = moment;
        uint64_t now = start_frame + static_cast<uint64_t>(played_us) * module_sample_rate / 1000000;
        render_through(renderer, &song_frames, now, [](const int16_t*, size_t) {});
        deliver_cues(renderer, now + 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// --- virtual clock -------------------------------------------------------
// Renders the song up to virtual time `now_samples`, into the capture and,
// while the show runs, into the audio digest.
void render_virtual(uint64_t now_samples, bool into_digest = true)
{
    uint64_t now = now_samples - playback.virtual_start;
    render_through(playback.renderer, &playback.song_frames, now, [into_digest](const int16_t* samples, size_t frames) {
        if (capture_active())
            capture_audio(samples, frames);
        if (into_digest)
            audio_digest_add(samples, frames);
    });
}

// Called after every advance of virtual time: renders the song up to now,
// then delivers every cue whose row has begun.
void virtual_clock_moved(uint64_t now_samples)
{
    if (playback.output != Output::virtual_clock || now_samples < playback.virtual_start)
        return;
    render_virtual(now_samples);
    deliver_cues(playback.renderer, now_samples - playback.virtual_start + 1);
}

// The capture's sound starts at virtual time 0; the song starts later.
void capture_silence(uint64_t frames)
{
    int16_t silence[2 * cue_chunk_frames] = {};
    while (frames > 0) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(frames, cue_chunk_frames));
        capture_audio(silence, n);
        frames -= n;
    }
}

// The last captured frame stays on screen up to the next frame instant of
// the capture, and the capture's sound is cut there: the song goes on until
// then rather than leave a gap of silence.
void finish_capture_sound()
{
    if (!capture_active())
        return;
    // Past the end of the show: the capture's alone, so a run gives the same
    // audio digest with or without a capture.
    render_virtual(capture_end_time() - 1, false);
}

void start_virtual()
{
    playback.output = Output::virtual_clock;
    playback.virtual_start = virtual_clock_samples();
    playback.song_frames = 0;
    if (capture_active())
        capture_silence(playback.virtual_start);
    // Nothing renders now: the first cues go out at the next advance of
    // virtual time, after the shell has registered its callback.
    set_virtual_clock_listener(ClockListenerSlot::music, virtual_clock_moved);
}

// Plays `renderer` from where it stands, through the device when there is
// one, else on the silent thread.
void start_real(CueRenderer* renderer)
{
    const AudioDeviceBackend* device = platform_audio_device();
    if (device) {
        device_renderer = renderer;
        device_reports_heard = device->reports_heard;
        device_start_frame = cue_renderer_frames(renderer);
        std::string error;
        if (device->open(module_sample_rate, device_pull, device_heard, &error)) {
            playback.output = Output::device;
            return;
        }
        device_renderer = nullptr;
        std::fprintf(stderr, "brovanel: warning: cannot open an audio device (%s); the music plays silently\n",
                     error.c_str());
    }
    playback.output = Output::silent;
    playback.stopping = false;
    playback.thread = std::thread(silent_thread, renderer);
}

}  // namespace

void music_output_start(CueRenderer* renderer)
{
    music_output_stop();
    playback.renderer = renderer;
    playback.paused = false;
    if (clock_is_virtual()) {
        start_virtual();
        return;
    }
    start_real(renderer);
}

void music_output_stop()
{
    switch (playback.output) {
    case Output::device:
        platform_audio_device()->close();
        device_renderer = nullptr;
        break;
    case Output::silent:
        playback.stopping = true;
        playback.thread.join();
        break;
    case Output::virtual_clock:
        finish_capture_sound();
        set_virtual_clock_listener(ClockListenerSlot::music, nullptr);
        break;
    case Output::none:
        break;
    }
    playback.output = Output::none;
    playback.renderer = nullptr;
    sync_callback.store(nullptr);
}

void music_output_set_callback(MusicSyncCallback callback)
{
    sync_callback.store(callback);
}

void music_output_set_paused(bool paused)
{
    if (playback.paused.load() == paused)
        return;
    playback.paused = paused;
    if (playback.output == Output::device)
        platform_audio_device()->pause(paused);
}

void music_output_set_volume(int percent)
{
    volume_percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
}

int music_output_volume()
{
    return volume_percent.load();
}

void music_output_hand_over_to_real()
{
    if (playback.output != Output::virtual_clock)
        return;
    set_virtual_clock_listener(ClockListenerSlot::music, nullptr);
    // The song has been rendered through the virtual time reached, up to
    // the end of the chunk holding it; it goes on from there. Cues already
    // found but not yet due are handed out by the real-time output.
    start_real(playback.renderer);
    if (playback.paused.load() && playback.output == Output::device)
        platform_audio_device()->pause(true);
}
