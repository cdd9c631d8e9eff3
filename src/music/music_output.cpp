#include "music/music_output.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "music/audio_digest.h"
#include "music/cue_renderer.h"
#include "music/cue_timeline.h"
#include "music/heard_clock.h"
#include "platform/audio_device.h"
#include "platform/background_task.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/osd.h"
#include "platform/state_stream.h"
#include "platform/virtual_clock.h"

namespace {

// seeking: between the start of a seek and its landing nothing renders and
// nothing sounds (a device is held, paused); the timeline's cues go out.
enum class Output { none, device, virtual_clock, seeking };

struct Playback {
    Output output = Output::none;
    CueRenderer* renderer = nullptr;
    // Virtual clock: the show's time at which the song started, and the
    // song's frames rendered since (silence after the end included).
    uint64_t virtual_start = 0;
    uint64_t song_frames = 0;
    // The samples of the chunk rendered last, each frame at its place in the
    // chunk: those past the show's time are the first a device hears after
    // a hand-over.
    int16_t last_chunk[2 * cue_chunk_frames] = {};
    std::atomic<bool> paused{false};
    // The module file's bytes, for a device that renders its own copy.
    const uint8_t* module = nullptr;
    size_t module_size = 0;
};

Playback playback;

// After a seek the cues come from the song's timeline (cue_timeline.h), by
// the song's frame the show's time has reached: a player put in the middle
// of the song would not always find them where a whole run does.
struct SeekState {
    CueTimeline* timeline = nullptr;
    BackgroundTask* ahead = nullptr;  // extends the timeline beside the show
    std::atomic<bool> stop_ahead{false};
    bool cues_from_timeline = false;
    bool seeking = false;            // between the restore and the landing
    uint64_t song_origin = 0;        // the show's time of the song's frame 0
    uint64_t delivered_before = 0;   // the timeline's cues before this song frame are out
};
SeekState seek_state;

// How far ahead of the song the background keeps its timeline.
constexpr uint64_t timeline_ahead_frames = 600ull * module_sample_rate;

// Who records the sound rendered on the virtual clock; none when nothing
// records.
const MusicRecorder* recorder = nullptr;
std::atomic<MusicSyncCallback> sync_callback{nullptr};
std::atomic<int> volume_percent{100};
// Nobody hears the song (see music_output_set_unheard).
bool unheard = false;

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

// Hands the timeline's cues whose rows start by song frame `song_now` to
// the callback, in order, once each.
void deliver_timeline_cues(uint64_t song_now)
{
    MusicSyncCallback callback = sync_callback.load();
    if (!callback || !seek_state.timeline || song_now < seek_state.delivered_before)
        return;
    cue_timeline_reach(seek_state.timeline, song_now);
    std::vector<CueEvent> cues;
    cue_timeline_cues(seek_state.timeline, seek_state.delivered_before, song_now + 1, &cues);
    seek_state.delivered_before = song_now + 1;
    for (const CueEvent& cue : cues)
        callback(cue.value);
}

// The song's frame at the show's time `now_samples` (0 before its start).
uint64_t song_frame_at(uint64_t now_samples)
{
    return now_samples > seek_state.song_origin ? now_samples - seek_state.song_origin : 0;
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
// The device pulls buffers on its own thread; the cues found while
// rendering them wait in `ready` until the show's time reaches their row
// (the song's frame f sounds at the show's time device_start_show + f -
// device_start_frame), and go out on the show's thread as its clock moves,
// exactly as they would headless. A device that renders far ahead and says
// what is heard lets its cues into `ready` only once they are heard; one
// that renders a copy of the song itself hands them over once heard.
CueRenderer* device_renderer = nullptr;
bool device_reports_heard = false;
bool device_sets_volume = false;
// The device renders its own copy of the song and pulls nothing: its
// clock, not the pulls, keeps the show to the music.
bool device_plays_own_copy = false;
// The song frame the device's stream began with, and the show's time then.
uint64_t device_start_frame = 0;
uint64_t device_start_show = 0;
// The show's renderer stood here when the device took over: it has found
// every cue of the frames before, and rendered those from
// device_start_frame on, which the device's stream begins with (`kept`).
uint64_t device_found_before = 0;
int16_t kept[2 * cue_chunk_frames];
size_t kept_first = 0;
size_t kept_count = 0;

std::mutex ready_lock;
std::deque<CueEvent> ready;

// The device is open but paused for a seek: the landing lets it go on.
bool device_held = false;

// The frames the device has pulled since it opened. A device that pulls
// less than real time asks for (held up on a busy machine, or one whose own
// clock is slow) plays the song behind real time: the show's real time is
// then set back to the music's, so that the picture waits for it.
std::atomic<uint64_t> device_pulled{0};
uint64_t music_held_back_ns = 0;

// Moves the renderer's queued cues that lie before song frame `before`
// into `ready`. On the thread that renders.
void make_cues_ready(uint64_t before)
{
    std::lock_guard<std::mutex> hold(ready_lock);
    CueEvent event;
    while (cue_renderer_take(device_renderer, before, &event)) {
        if (!seek_state.cues_from_timeline)
            ready.push_back(event);
    }
}

void device_pull(int16_t* samples, int frames)
{
    size_t from_kept = std::min(kept_count, static_cast<size_t>(frames));
    std::memcpy(samples, kept + 2 * kept_first, from_kept * 2 * sizeof(int16_t));
    kept_first += from_kept;
    kept_count -= from_kept;
    cue_renderer_render(device_renderer, samples + 2 * from_kept, static_cast<size_t>(frames) - from_kept);
    device_pulled.fetch_add(static_cast<uint64_t>(frames));
    if (!device_reports_heard)
        make_cues_ready(UINT64_MAX);
    // The volume touches only what is heard, after the cues are found.
    int volume = volume_percent.load();
    if (volume < 100 && !device_sets_volume) {
        for (int i = 0; i < 2 * frames; ++i)
            samples[i] = static_cast<int16_t>(samples[i] * volume / 100);
    }
}

void device_heard(uint64_t frame)
{
    if (device_renderer && device_reports_heard)
        make_cues_ready(device_start_frame + frame + 1);
}

// A device that renders its own copy of the song hands over each cue once
// it is heard; those the show's renderer found already wait in `ready`.
void device_cue(uint64_t song_frame, uint8_t value)
{
    if (!device_renderer || seek_state.cues_from_timeline || song_frame < device_found_before)
        return;
    CueEvent event;
    event.frame = song_frame;
    event.value = value;
    std::lock_guard<std::mutex> hold(ready_lock);
    ready.push_back(event);
}

// Where a device with its own copy starts the song. After a seek the cues
// come from the song's timeline: the device need only be at the right
// place, so it is given the row that holds its first frame to go to. None
// otherwise (a late start's hand-over: the device renders the song from its
// start, as the show's renderer did).
SongStart song_start_for_device(uint64_t from)
{
    SongStart start;
    start.from_frame = from;
    start.paused = playback.paused.load();
    RowPass pass;
    if (!seek_state.cues_from_timeline || !seek_state.timeline)
        return start;
    cue_timeline_reach(seek_state.timeline, from);
    if (!cue_timeline_row_at(seek_state.timeline, from, &pass))
        return start;
    start.at_row = true;
    start.order = pass.order;
    start.row = pass.row;
    start.row_start = pass.start;
    return start;
}

// --- a device opened before the music (a sound server's stream) ----------
// It pulls silence from its opening on, so that its stream is running when
// the song starts. The song then goes into the stream at the next pull, its
// frames rendered a little ahead of what is pulled (`ahead`) so that the
// cues of the frames the show's time reaches are always found in time, and
// the show's real time follows the moment each frame is heard (heard_clock.h):
// a device whose stream has some latency still has the picture with its
// sound and the cues at their show times.
bool early_device = false;
HeardClock* heard = nullptr;
// The song's frames rendered ahead of the pulls: the cues of a frame are out
// about this long before the frame is pulled (longer than a flip advances
// the show's time at once).
constexpr size_t render_ahead_frames = 4800;
// Between the show's thread and the pulls.
std::mutex stream_lock;
struct StreamSong {
    bool playing = false;  // the song goes into the stream
    bool paused = false;   // silence meanwhile; the song goes on from where it stood
    // Song frame `anchor_song` went into the stream at its frame
    // `anchor_stream` (set by the first pull after the song starts or
    // resumes).
    bool anchored = false;
    uint64_t anchor_stream = 0;
    uint64_t anchor_song = 0;
    uint64_t next_song = 0;  // the song frame the next pull begins with
    std::vector<int16_t> ahead;  // rendered, not yet pulled (interleaved)
    size_t ahead_first = 0;      // in frames
    size_t ahead_count = 0;
};
StreamSong stream_song;
uint64_t stream_pulled = 0;  // frames pulled since the device opened

void make_cues_ready(uint64_t before);

// Renders the song on until `frames` frames wait ahead of the pulls. Under
// stream_lock.
void render_ahead(size_t frames)
{
    StreamSong& song = stream_song;
    if (song.ahead.size() < 2 * (frames + cue_chunk_frames))
        song.ahead.resize(2 * (frames + cue_chunk_frames));
    if (song.ahead_first > 0) {
        std::memmove(song.ahead.data(), song.ahead.data() + 2 * song.ahead_first,
                     song.ahead_count * 2 * sizeof(int16_t));
        song.ahead_first = 0;
    }
    while (song.ahead_count < frames) {
        size_t n = std::min(frames - song.ahead_count, static_cast<size_t>(cue_chunk_frames));
        cue_renderer_render(device_renderer, song.ahead.data() + 2 * song.ahead_count, n);
        song.ahead_count += n;
    }
    make_cues_ready(UINT64_MAX);
}

void early_pull(int16_t* samples, int frames)
{
    uint64_t now = monotonic_clock_ns();
    std::lock_guard<std::mutex> hold(stream_lock);
    StreamSong& song = stream_song;
    size_t count = static_cast<size_t>(frames);
    if (heard)
        heard_clock_pull(heard, now, stream_pulled, static_cast<uint32_t>(frames));
    if (!song.playing || song.paused || !device_renderer) {
        std::memset(samples, 0, count * 2 * sizeof(int16_t));
    } else {
        if (!song.anchored) {
            song.anchor_stream = stream_pulled;
            song.anchor_song = song.next_song;
            song.anchored = true;
        }
        render_ahead(count + render_ahead_frames);
        std::memcpy(samples, song.ahead.data() + 2 * song.ahead_first, count * 2 * sizeof(int16_t));
        song.ahead_first += count;
        song.ahead_count -= count;
        song.next_song += count;
        device_pulled.fetch_add(count);
        int volume = volume_percent.load();
        if (volume < 100) {
            for (size_t i = 0; i < 2 * count; ++i)
                samples[i] = static_cast<int16_t>(samples[i] * volume / 100);
        }
    }
    stream_pulled += count;
}

// The song leaves the stream (silence from the next pull on); what was
// rendered ahead is dropped, and the renderer is the show's thread's again.
void stop_stream_song()
{
    std::lock_guard<std::mutex> hold(stream_lock);
    stream_song.playing = false;
    stream_song.anchored = false;
    stream_song.ahead_first = 0;
    stream_song.ahead_count = 0;
}

// Waits (at most `longest_ns`) until `done` says yes.
template <typename Condition>
bool wait_for(uint64_t longest_ns, Condition done)
{
    uint64_t until = monotonic_clock_ns() + longest_ns;
    while (!done()) {
        if (monotonic_clock_ns() >= until)
            return false;
        real_time_sleep_ns(1000000);
    }
    return true;
}

// How long the song's start waits for a stream just opened to run, and then
// for its next pull.
constexpr uint64_t stream_start_wait_ns = 2000000000;
constexpr uint64_t first_pull_wait_ns = 200000000;

// Where the show's real time 0 lies on the monotonic clock if the show's
// time of each frame of the song is the moment it is heard. False while the
// show is paused, before the song is in the stream, or while the pulls say
// nothing (a stream held up: the show then goes on by the system's clock
// until they do).
bool heard_real_origin(uint64_t* origin_ns)
{
    if (clock_paused() || !heard)
        return false;
    uint64_t anchor_stream = 0;
    uint64_t anchor_song = 0;
    {
        std::lock_guard<std::mutex> hold(stream_lock);
        if (!stream_song.anchored)
            return false;
        anchor_stream = stream_song.anchor_stream;
        anchor_song = stream_song.anchor_song;
    }
    int64_t origin = 0;
    if (!heard_clock_origin(heard, monotonic_clock_ns(), &origin))
        return false;
    int64_t heard_ns = origin + static_cast<int64_t>(anchor_stream * 1000000000ull / module_sample_rate);
    int64_t show_ns =
        static_cast<int64_t>((device_start_show + anchor_song - device_start_frame) * 1000000000ull / module_sample_rate);
    if (heard_ns < show_ns)
        return false;
    *origin_ns = static_cast<uint64_t>(heard_ns - show_ns);
    return true;
}

// Sets the show's real time to the music's heard (see heard_real_origin).
// Real time never starts in the future: at the song's start the show first
// waits for its sound (wait_for_heard_start).
void follow_heard()
{
    uint64_t origin = 0;
    if (heard_real_origin(&origin) && origin <= monotonic_clock_ns())
        clock_set_real_origin_ns(origin);
}

// The song's start: waits until the show's time now is heard (its frame
// reaches the listener), so that the show starts when its sound does.
void wait_for_heard_start()
{
    uint64_t origin = 0;
    if (!heard_real_origin(&origin))
        return;
    uint64_t now = monotonic_clock_ns();
    if (origin > now)
        real_time_sleep_ns(std::min<uint64_t>(origin - now, first_pull_wait_ns));
    follow_heard();
}

// The song starts (or, after a seek, goes on) in the running stream from
// song frame `from`, with `kept` first: once the stream runs, at the next
// pull.
void start_stream_song(uint64_t from)
{
    int64_t origin = 0;
    wait_for(stream_start_wait_ns, [&origin] { return heard_clock_origin(heard, monotonic_clock_ns(), &origin); });
    // What the pulls play first is rendered here, on the show's thread, so
    // that the first pull takes no longer than any other.
    std::vector<int16_t> first(2 * (render_ahead_frames + 2 * cue_chunk_frames), 0);
    std::memcpy(first.data(), kept + 2 * kept_first, kept_count * 2 * sizeof(int16_t));
    size_t first_count = kept_count;
    kept_count = 0;
    if (first_count < render_ahead_frames) {
        cue_renderer_render(device_renderer, first.data() + 2 * first_count, render_ahead_frames - first_count);
        first_count = render_ahead_frames;
    }
    make_cues_ready(UINT64_MAX);
    {
        std::lock_guard<std::mutex> hold(stream_lock);
        StreamSong& song = stream_song;
        song.next_song = from;
        song.anchored = false;
        song.paused = playback.paused.load();
        song.ahead.swap(first);
        song.ahead_first = 0;
        song.ahead_count = first_count;
        song.playing = true;
    }
    if (!stream_song.paused)
        wait_for(first_pull_wait_ns, [] {
            std::lock_guard<std::mutex> hold(stream_lock);
            return stream_song.anchored;
        });
}

// Opens the device on the song from where `renderer` stands.
bool open_device(const AudioDeviceBackend* device, std::string* error)
{
    if (!device->open_song)
        return device->open(module_sample_rate, device_pull, device_heard, error);
    if (!playback.module) {
        *error = "the device plays the module file itself, and none was given";
        return false;
    }
    if (!device->open_song(playback.module, playback.module_size, song_start_for_device(device_start_frame),
                           device_cue, error))
        return false;
    if (device->set_volume)
        device->set_volume(volume_percent.load());
    return true;
}

// Called after every advance of the show's time while the device plays:
// hands out every ready cue whose row has begun by then, in order.
// Sets real time back when the device has fallen behind it (see
// device_pulled).
void follow_device(uint64_t now_samples)
{
    if (early_device) {
        follow_heard();
        return;
    }
    if (device_reports_heard || device_plays_own_copy || now_samples < device_start_show)
        return;
    uint64_t music_ns = (device_start_show + device_pulled.load()) * 1000000000ull / module_sample_rate;
    uint64_t real_ns = real_clock_ns();
    if (real_ns > music_ns + music_behind_slack_ns) {
        uint64_t behind = real_ns - music_ns - music_behind_slack_ns;
        clock_hold_back(behind);
        music_held_back_ns += behind;
    }
}

void device_clock_moved(uint64_t now_samples)
{
    follow_device(now_samples);
    MusicSyncCallback callback = sync_callback.load();
    if (!callback || now_samples < device_start_show)
        return;
    uint64_t song_now = device_start_frame + (now_samples - device_start_show);
    if (seek_state.cues_from_timeline) {
        deliver_timeline_cues(song_now);
        return;
    }
    for (;;) {
        CueEvent event;
        {
            std::lock_guard<std::mutex> hold(ready_lock);
            if (ready.empty() || ready.front().frame > song_now)
                return;
            event = ready.front();
            ready.pop_front();
        }
        callback(event.value);
    }
}

// --- virtual clock -------------------------------------------------------
// Renders the song up to virtual time `now_samples`, into the capture and,
// while the show runs, into the audio digest.
void render_virtual(uint64_t now_samples, bool into_digest = true)
{
    uint64_t now = now_samples - playback.virtual_start;
    render_through(playback.renderer, &playback.song_frames, now, [into_digest](const int16_t* samples, size_t frames) {
        std::memcpy(playback.last_chunk + 2 * (playback.song_frames % cue_chunk_frames), samples,
                    frames * 2 * sizeof(int16_t));
        if (recorder)
            recorder->sound(samples, frames);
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
    if (seek_state.cues_from_timeline) {
        CueEvent dropped;
        while (cue_renderer_take(playback.renderer, UINT64_MAX, &dropped)) {
        }
        deliver_timeline_cues(song_frame_at(now_samples));
        return;
    }
    deliver_cues(playback.renderer, now_samples - playback.virtual_start + 1);
}

// The capture's sound starts at virtual time 0; the song starts later.
void record_silence(uint64_t frames)
{
    int16_t silence[2 * cue_chunk_frames] = {};
    while (frames > 0) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(frames, cue_chunk_frames));
        recorder->sound(silence, n);
        frames -= n;
    }
}

// The last captured frame stays on screen up to the next frame instant of
// the capture, and the capture's sound is cut there: the song goes on until
// then rather than leave a gap of silence.
void finish_recorded_sound()
{
    if (!recorder)
        return;
    // Past the end of the show: the capture's alone, so a run gives the same
    // audio digest with or without a capture.
    render_virtual(recorder->end_time() - 1, false);
}

void start_virtual()
{
    playback.output = Output::virtual_clock;
    playback.virtual_start = virtual_clock_samples();
    playback.song_frames = 0;
    seek_state.song_origin = playback.virtual_start;
    // Nothing takes the sound: the song only keeps time for its cues.
    cue_renderer_set_silent(playback.renderer, (unheard && !recorder && !audio_digest_active()));
    if (recorder)
        record_silence(playback.virtual_start);
    // Nothing renders now: the first cues go out at the next advance of
    // virtual time, after the shell has registered its callback.
    set_virtual_clock_listener(ClockListenerSlot::music, virtual_clock_moved);
}

// Plays `renderer` through the audio device from song frame `from`, its
// cues going out as the show's time reaches them: where it stands, or (at
// a hand-over) a frame of the last chunk rendered on the virtual clock,
// whose frames from there on the device plays first. False when there is
// no device; the warning saying so is printed once.
bool start_device(CueRenderer* renderer, uint64_t from)
{
    const AudioDeviceBackend* device = platform_audio_device();
    if (!device)
        return false;
    device_renderer = renderer;
    cue_renderer_set_silent(renderer, false);
    device_reports_heard = device->reports_heard;
    device_sets_volume = device->set_volume != nullptr;
    device_plays_own_copy = device->open_song != nullptr;
    device_start_frame = from;
    device_found_before = cue_renderer_frames(renderer);
    kept_first = 0;
    kept_count = from < device_found_before ? static_cast<size_t>(device_found_before - from) : 0;
    std::memcpy(kept, playback.last_chunk + 2 * (from % cue_chunk_frames), kept_count * 2 * sizeof(int16_t));
    device_pulled = 0;
    music_held_back_ns = 0;
    {
        std::lock_guard<std::mutex> hold(ready_lock);
        ready.clear();
    }
    // Cues the song has already found (at the end of a fast-forward, those
    // not yet due) wait with the rest; from here on only the device's thread
    // touches the renderer.
    make_cues_ready(UINT64_MAX);
    std::string error;
    if (early_device) {
        // Running since before the music: the song goes into its stream.
        device_held = false;
        start_stream_song(from);
    } else if (device_held && !device_plays_own_copy) {
        // Held open, paused, through a seek: it goes on with the song from here.
        device_held = false;
        device->pause(false);
    } else if (!open_device(device, &error)) {
        device_held = false;
        device_renderer = nullptr;
        say("warning: cannot open an audio device (%s); the music plays silently", error.c_str());
        osd_show_notice("No sound device: the music plays silently");
        return false;
    }
    // The song starts now: the show's time is set to real time here, so
    // that what the loading before cost is not caught up against it.
    clock_align_real_to_show();
    device_start_show = virtual_clock_samples();
    // A song started on the device now has its frame 0 here; one handed over
    // keeps the origin it had.
    if (playback.output == Output::none && device_start_show >= device_start_frame)
        seek_state.song_origin = device_start_show - device_start_frame;
    playback.output = Output::device;
    // The show's time now is the moment the song's frame now is heard.
    if (early_device)
        wait_for_heard_start();
    set_virtual_clock_listener(ClockListenerSlot::music, device_clock_moved);
    return true;
}

}  // namespace

void music_output_start(CueRenderer* renderer, const uint8_t* module, size_t module_size)
{
    music_output_stop();
    playback.renderer = renderer;
    playback.module = module;
    playback.module_size = module_size;
    playback.paused = false;
    // In a window the song plays through the device; without one it renders
    // in step with the show's time as it does headless, and is not heard.
    if (clock_is_virtual() || !start_device(renderer, cue_renderer_frames(renderer))) {
        if (!clock_is_virtual())
            clock_align_real_to_show();
        start_virtual();
    }
}

void music_output_stop()
{
    if (device_held) {
        if (!early_device)
            platform_audio_device()->close();
        device_held = false;
    }
    switch (playback.output) {
    case Output::seeking:
        set_virtual_clock_listener(ClockListenerSlot::music, nullptr);
        break;
    case Output::device:
        // A device opened before the music plays silence on until it closes.
        if (early_device)
            stop_stream_song();
        else
            platform_audio_device()->close();
        set_virtual_clock_listener(ClockListenerSlot::music, nullptr);
        device_renderer = nullptr;
        break;
    case Output::virtual_clock:
        finish_recorded_sound();
        set_virtual_clock_listener(ClockListenerSlot::music, nullptr);
        break;
    case Output::none:
        break;
    }
    playback.output = Output::none;
    playback.renderer = nullptr;
    playback.module = nullptr;
    playback.module_size = 0;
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
    if (playback.output == Output::device && early_device) {
        // The stream goes on with silence, so that its pulls keep its time;
        // the song goes on from the next pull after the pause.
        std::lock_guard<std::mutex> hold(stream_lock);
        stream_song.paused = paused;
        stream_song.anchored = false;
    } else if (playback.output == Output::device) {
        platform_audio_device()->pause(paused);
    }
}

void music_output_set_volume(int percent)
{
    volume_percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
    const AudioDeviceBackend* device = platform_audio_device();
    if (playback.output == Output::device && device->set_volume)
        device->set_volume(volume_percent.load());
}

int music_output_volume()
{
    return volume_percent.load();
}

void music_output_set_recorder(const MusicRecorder* new_recorder)
{
    recorder = new_recorder;
}

bool music_output_open_device_early()
{
    const AudioDeviceBackend* device = platform_audio_device();
    if (early_device || !device || !device->open_early)
        return false;
    std::string error;
    int queued = 0;
    stream_pulled = 0;
    stop_stream_song();
    if (!device->open_early(module_sample_rate, early_pull, &queued, &error))
        return false;  // opened with the song instead, as ever (which says why it cannot)
    HeardClock* clock = heard_clock_open(module_sample_rate, queued);
    {
        std::lock_guard<std::mutex> hold(stream_lock);
        heard = clock;
    }
    early_device = true;
    return true;
}

void music_output_close_device()
{
    if (!early_device)
        return;
    music_output_stop();
    platform_audio_device()->close();
    early_device = false;
    HeardClock* clock = heard;
    {
        std::lock_guard<std::mutex> hold(stream_lock);
        heard = nullptr;
    }
    heard_clock_close(clock);
}

uint64_t music_output_held_back_ns()
{
    return music_held_back_ns;
}

void music_output_set_unheard(bool new_unheard)
{
    unheard = new_unheard;
}

void music_output_hand_over_to_real()
{
    if (playback.output != Output::virtual_clock)
        return;
    // The song has been rendered through the time reached, up to the end of
    // the chunk holding it; the device goes on from the song's frame at the
    // time reached, so that each frame sounds at the show's time it has
    // headless. Cues already found but not yet due wait for it. Without a
    // device the song goes on rendering in step with the show's time.
    set_virtual_clock_listener(ClockListenerSlot::music, nullptr);
    if (!start_device(playback.renderer, virtual_clock_samples() - playback.virtual_start)) {
        set_virtual_clock_listener(ClockListenerSlot::music, virtual_clock_moved);
        return;
    }
    if (playback.paused.load() && !early_device)
        platform_audio_device()->pause(true);
}

// --- seeking -------------------------------------------------------------------

namespace {

void extend_ahead(void*)
{
    cue_timeline_extend_in_steps(seek_state.timeline, timeline_ahead_frames, &seek_state.stop_ahead);
}

// The timeline of the song playing, opened at the first seek (and, where
// threads run, extended ahead of the song from then on).
bool ensure_timeline()
{
    if (seek_state.timeline)
        return true;
    if (!playback.module)
        return false;
    std::string error;
    seek_state.timeline = cue_timeline_open(playback.module, playback.module_size, &error);
    if (!seek_state.timeline)
        return false;
    seek_state.stop_ahead = false;
    seek_state.ahead = background_task_start(extend_ahead, nullptr);
    return true;
}

void seek_clock_moved(uint64_t now_samples)
{
    deliver_timeline_cues(song_frame_at(now_samples));
}

}  // namespace

void music_output_prepare_seeking()
{
    ensure_timeline();
}

void music_output_save(StateWriter& writer)
{
    bool playing = playback.output != Output::none;
    state_put_value(writer, playing);
    state_put_value(writer, seek_state.song_origin);
}

void music_output_begin_seek()
{
    switch (playback.output) {
    case Output::device:
        if (early_device) {
            stop_stream_song();
            device_held = true;
        } else if (device_plays_own_copy) {
            platform_audio_device()->close();
        } else {
            // Paused, the device pulls nothing: the renderer is the show's
            // again until the landing.
            platform_audio_device()->pause(true);
            device_held = true;
        }
        device_renderer = nullptr;
        playback.output = Output::seeking;
        break;
    case Output::virtual_clock:
        playback.output = Output::seeking;
        break;
    case Output::seeking:
    case Output::none:
        break;
    }
    set_virtual_clock_listener(ClockListenerSlot::music, nullptr);
}

bool music_output_restore(StateReader& reader, uint64_t now_samples)
{
    bool playing = false;
    uint64_t origin = 0;
    state_get_value(reader, playing);
    state_get_value(reader, origin);
    if (reader.failed)
        return false;
    if (!playing || !playback.renderer || !ensure_timeline()) {
        // Nothing played then (or nothing can play now): it stays silent.
        set_virtual_clock_listener(ClockListenerSlot::music, nullptr);
        if (playback.output == Output::seeking)
            playback.output = Output::none;
        return true;
    }
    seek_state.song_origin = origin;
    seek_state.cues_from_timeline = true;
    seek_state.delivered_before = song_frame_at(now_samples) + 1;
    playback.output = Output::seeking;
    set_virtual_clock_listener(ClockListenerSlot::music, seek_clock_moved);
    return true;
}

bool music_output_land()
{
    if (playback.output != Output::seeking)
        return false;
    uint64_t now = virtual_clock_samples();
    uint64_t song_now = song_frame_at(now);
    cue_timeline_reach(seek_state.timeline, song_now);
    RowPass row;
    if (!cue_timeline_row_at(seek_state.timeline, song_now, &row) ||
        !cue_renderer_seek(playback.renderer, row, song_now)) {
        // The player cannot go there: the picture goes on with the
        // timeline's cues, without sound.
        say("warning: the music cannot be played from %.3f s of the song; it stays silent",
            static_cast<double>(song_now) / module_sample_rate);
        playback.output = Output::seeking;
        set_virtual_clock_listener(ClockListenerSlot::music, seek_clock_moved);
        return false;
    }
    playback.output = Output::virtual_clock;
    playback.virtual_start = seek_state.song_origin;
    playback.song_frames = song_now;
    cue_renderer_set_silent(playback.renderer, unheard && !recorder && !audio_digest_active());
    set_virtual_clock_listener(ClockListenerSlot::music, virtual_clock_moved);
    return true;
}

uint64_t music_output_song_frame()
{
    return song_frame_at(virtual_clock_samples());
}

uint64_t music_output_rendered_frames()
{
    return playback.renderer ? cue_renderer_frames(playback.renderer) : 0;
}

void music_output_end_seeking()
{
    if (seek_state.ahead) {
        seek_state.stop_ahead = true;
        background_task_join(seek_state.ahead);
        seek_state.ahead = nullptr;
    }
    cue_timeline_close(seek_state.timeline);
    seek_state.timeline = nullptr;
    seek_state.cues_from_timeline = false;
}
