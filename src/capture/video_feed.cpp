#include "capture/video_feed.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "capture/palette_yuv420.h"
#include "capture/scaled_yuv420.h"
#include "platform/ffmpeg_process.h"
#include "platform/input_pipe.h"

namespace {

// One frame handed over: while `busy` it is the converting thread's.
struct Slot {
    bool busy = false;
    bool closed = false;      // no more instants will be added
    uint64_t writes = 0;      // frame instants it fills
    bool has_pixels = false;  // the back buffer is needed
    std::vector<uint8_t> pixels;
    int pitch = 0;
    bool indexed = false;
    IndexedFrameSource source;
    std::vector<uint8_t> indices;
    uint8_t colours[256 * 4] = {};
};

// Two slots: the show fills one while the other is converted and written.
constexpr int slot_count = 2;

struct Feed {
    bool running = false;
    FfmpegProcess* encoder = nullptr;
    VideoFeedSettings settings;
    int sound_fd = -1;
    std::mutex lock;
    std::condition_variable changed;
    Slot slots[slot_count];
    int current = -1;   // the slot of the frame last handed over
    int next = 0;       // the slot the next frame goes into
    bool stopping = false;
    std::vector<int16_t> sound;  // handed over, not yet taken by the sound thread
    std::atomic<bool> failed{false};
    std::thread frames;
    std::thread sound_writer;
};
Feed feed;

bool same_indexed(const Slot& slot, const IndexedFrameSource& s, size_t colour_bytes)
{
    const IndexedFrameSource& k = slot.source;
    return slot.indexed && k.width == s.width && k.height == s.height && k.scale == s.scale && k.x == s.x &&
           k.y == s.y && k.rest_black == s.rest_black && !slot.has_pixels &&
           std::memcmp(slot.colours, s.colours, colour_bytes) == 0 &&
           std::memcmp(slot.indices.data(), s.indices, slot.indices.size()) == 0;
}

// Converting thread: each slot in turn, into the recorded frame, written as
// many times as it is due.
void convert_and_write()
{
    const VideoFeedSettings& set = feed.settings;
    // Two frames in turn, handed to the pipe by reference when it holds
    // less than a frame: once a frame is wholly in the pipe, the one handed
    // over before it has been read, and its buffer takes the next frame.
    size_t frame_bytes = video_feed_frame_bytes(set);
    std::vector<uint8_t> frames[2] = {std::vector<uint8_t>(frame_bytes), std::vector<uint8_t>(frame_bytes)};
    int fd = ffmpeg_input(*feed.encoder);
    size_t room = input_pipe_room(fd);
    bool by_reference = room > 0 && room < frame_bytes;
    int given_last = 1;  // the buffer handed to the pipe last
    bool scaled = set.width != set.frame_width || set.height != set.frame_height;
    FrameScaler scaler;
    if (scaled)
        frame_scaler_prepare(&scaler, set.frame_width, set.frame_height, set.width, set.height, set.aspect,
                             set.integer_scale);
    PaletteYuv tables;
    uint8_t tables_for[256 * 4];
    bool tables_made = false;
    size_t colour_bytes = static_cast<size_t>(256 * (set.format.bits / 8));
    for (int at = 0;; at = (at + 1) % slot_count) {
        Slot& slot = feed.slots[at];
        {
            std::unique_lock<std::mutex> hold(feed.lock);
            feed.changed.wait(hold, [&] { return slot.busy || feed.stopping; });
            if (!slot.busy)
                return;
        }
        int turn = 1 - given_last;
        std::vector<uint8_t>& frame = frames[turn];
        Yuv420Planes planes = yuv420_planes_in(frame.data(), set.width, set.height);
        if (!feed.failed) {
            const IndexedFrameSource* source = slot.indexed ? &slot.source : nullptr;
            if (source && (!tables_made || std::memcmp(tables_for, slot.colours, colour_bytes) != 0)) {
                palette_yuv_from(slot.colours, set.format, &tables);
                std::memcpy(tables_for, slot.colours, colour_bytes);
                tables_made = true;
            }
            const uint8_t* pixels = slot.has_pixels ? slot.pixels.data() : nullptr;
            if (scaled)
                scale_frame_to_yuv420(&scaler, source, source ? &tables : nullptr, pixels, slot.pitch, set.format,
                                      planes);
            else if (source)
                indexed_to_yuv420(*source, tables, pixels, slot.pitch, set.format, planes);
            else
                back_buffer_rows_to_yuv420(pixels, slot.pitch, set.format, 0, set.height, planes);
        }
        uint64_t written = 0;
        while (true) {
            uint64_t due = 0;
            {
                std::unique_lock<std::mutex> hold(feed.lock);
                feed.changed.wait(hold, [&] { return written < slot.writes || slot.closed; });
                if (written == slot.writes && slot.closed)
                    break;
                due = slot.writes - written;
            }
            for (uint64_t n = 0; n < due && !feed.failed; ++n) {
                bool given = by_reference ? input_pipe_give(fd, frame.data(), frame.size())
                                          : ffmpeg_write(*feed.encoder, frame.data(), frame.size());
                if (!given)
                    feed.failed = true;
                given_last = turn;
            }
            written += due;
        }
        std::lock_guard<std::mutex> hold(feed.lock);
        slot.busy = false;
        feed.changed.notify_all();
    }
}

// Sound thread: whatever was handed over, in order, until the end.
void write_sound()
{
    std::vector<int16_t> taken;
    while (true) {
        {
            std::unique_lock<std::mutex> hold(feed.lock);
            feed.changed.wait(hold, [] { return !feed.sound.empty() || feed.stopping || feed.failed; });
            if (feed.failed || (feed.sound.empty() && feed.stopping))
                break;
            taken.swap(feed.sound);
        }
        if (!feed.failed && !input_pipe_write(feed.sound_fd, taken.data(), taken.size() * sizeof(int16_t)))
            feed.failed = true;
        taken.clear();
    }
    input_pipe_close(&feed.sound_fd);
}

}  // namespace

size_t video_feed_frame_bytes(const VideoFeedSettings& settings)
{
    return yuv420_size(settings.width, settings.height);
}

void video_feed_start(FfmpegProcess* encoder, int sound_fd, const VideoFeedSettings& settings)
{
    feed.encoder = encoder;
    feed.settings = settings;
    feed.sound_fd = sound_fd;
    for (Slot& slot : feed.slots)
        slot = Slot();
    feed.current = -1;
    feed.next = 0;
    feed.stopping = false;
    feed.sound.clear();
    feed.failed = false;
    feed.running = true;
    feed.frames = std::thread(convert_and_write);
    feed.sound_writer = std::thread(write_sound);
}

bool video_feed_running()
{
    return feed.running;
}

void video_feed_frame(const uint8_t* pixels, int pitch, const IndexedFrameSource* source)
{
    if (!feed.running)
        return;
    const VideoFeedSettings& set = feed.settings;
    size_t colour_bytes = static_cast<size_t>(256 * (set.format.bits / 8));
    bool indexed = source && source->indices && source->colours;
    {
        std::unique_lock<std::mutex> hold(feed.lock);
        // The same picture again (a scene waiting on its cue): more instants
        // of the frame already handed over.
        if (indexed && feed.current >= 0 && same_indexed(feed.slots[feed.current], *source, colour_bytes))
            return;
        if (feed.current >= 0)
            feed.slots[feed.current].closed = true;
        feed.changed.notify_all();
        Slot& next = feed.slots[feed.next];
        // An encoder that has met an error says so and stops reading its
        // frames, but may wait for the end of its sound before it exits:
        // its word ends the feed, and with it the sound.
        while (!feed.changed.wait_for(hold, std::chrono::milliseconds(50), [&] { return !next.busy || feed.failed; })) {
            if (!ffmpeg_said(*feed.encoder).empty()) {
                feed.failed = true;
                feed.changed.notify_all();
            }
        }
        if (next.busy)
            return;
    }
    Slot& slot = feed.slots[feed.next];
    slot.indexed = indexed;
    slot.has_pixels = !indexed || !source->rest_black;
    if (indexed) {
        slot.indices.assign(source->indices, source->indices + static_cast<size_t>(source->width) * source->height);
        std::memcpy(slot.colours, source->colours, colour_bytes);
        slot.source = *source;
        slot.source.indices = slot.indices.data();
        slot.source.colours = slot.colours;
    }
    if (slot.has_pixels) {
        slot.pixels.assign(pixels, pixels + static_cast<size_t>(pitch) * set.frame_height);
        slot.pitch = pitch;
    }
    std::lock_guard<std::mutex> hold(feed.lock);
    slot.writes = 0;
    slot.closed = false;
    slot.busy = true;
    feed.current = feed.next;
    feed.next = (feed.next + 1) % slot_count;
    feed.changed.notify_all();
}

void video_feed_write(uint64_t count)
{
    if (!feed.running || feed.current < 0 || count == 0)
        return;
    std::lock_guard<std::mutex> hold(feed.lock);
    feed.slots[feed.current].writes += count;
    feed.changed.notify_all();
}

void video_feed_sound(const int16_t* samples, size_t frames)
{
    if (!feed.running || frames == 0)
        return;
    std::lock_guard<std::mutex> hold(feed.lock);
    feed.sound.insert(feed.sound.end(), samples, samples + 2 * frames);
    feed.changed.notify_all();
}

bool video_feed_failed()
{
    return feed.running && feed.failed;
}

bool video_feed_finish()
{
    if (!feed.running)
        return true;
    {
        std::lock_guard<std::mutex> hold(feed.lock);
        if (feed.current >= 0)
            feed.slots[feed.current].closed = true;
        feed.stopping = true;
        feed.changed.notify_all();
    }
    feed.frames.join();
    feed.sound_writer.join();
    feed.running = false;
    for (Slot& slot : feed.slots)
        slot = Slot();
    return !feed.failed;
}
