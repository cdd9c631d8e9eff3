#include "capture/png_queue.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "capture/frame_palette.h"
#include "platform/png_file.h"

namespace {

// The PNG of one frame, shared by the jobs that write it: a frame queued
// again is not compressed again.
struct Encoded {
    bool done = false;  // set by the writer that compresses it (or skips it)
    bool made = false;
    std::vector<uint8_t> png;
};

struct Job {
    uint64_t number = 0;
    std::string file;
    std::shared_ptr<const PngFrame> frame;
    std::shared_ptr<Encoded> encoded;
    bool repeat = false;
};

struct Queue {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Job> jobs;
    std::vector<std::thread> workers;
    size_t room = 1;
    bool closing = false;
    uint64_t pushed = 0;
    // The lowest numbered frame that failed, and why; written files above
    // it are removed at the end.
    bool failed = false;
    uint64_t first_failed = 0;
    std::string reason;
    std::vector<std::pair<uint64_t, std::string>> written;
    // The last frame pushed and its PNG (the pushing thread's own).
    std::shared_ptr<const PngFrame> last_frame;
    std::shared_ptr<Encoded> last_encoded;
};

Queue queue;

// Frames given back by their last holder, kept for the next frame to fill.
// Never destroyed: a frame may be let go of while the program exits.
struct Spares {
    std::mutex lock;
    std::vector<PngFrame*> frames;
};
Spares& spares()
{
    static Spares* kept = new Spares;
    return *kept;
}
// Enough for the frames queued and being written at once.
constexpr size_t most_spares = 64;

void give_back(PngFrame* frame)
{
    Spares& kept = spares();
    {
        std::lock_guard<std::mutex> held(kept.lock);
        if (kept.frames.size() < most_spares) {
            kept.frames.push_back(frame);
            return;
        }
    }
    delete frame;
}

// Each index of a colour that an earlier index also has, sent to the
// first such index; false when the palette has no colour twice. The
// show's tables often hold a colour many times over (a fade, a picture's
// unused entries), and deflate finds fewer and shorter matches in indices
// that differ where the pixels do not.
bool first_index_of_each_colour(const PngFrame& frame, uint8_t* first)
{
    uint32_t keyed[256];
    for (int i = 0; i < frame.colours; ++i) {
        const uint8_t* c = frame.palette + 3 * i;
        keyed[i] = static_cast<uint32_t>(c[0]) << 24 | static_cast<uint32_t>(c[1]) << 16 |
                   static_cast<uint32_t>(c[2]) << 8 | static_cast<uint32_t>(i);
    }
    std::sort(keyed, keyed + frame.colours);
    bool repeated = false;
    for (int k = 0; k < frame.colours; ++k) {
        bool same = k > 0 && (keyed[k] >> 8) == (keyed[k - 1] >> 8);
        first[keyed[k] & 0xFF] = same ? first[keyed[k - 1] & 0xFF] : static_cast<uint8_t>(keyed[k] & 0xFF);
        repeated = repeated || same;
    }
    return repeated;
}

// The frame's indices with one index per colour, in `indices`, and the
// number of palette entries they need (the highest index used, plus one;
// 0 for an index past the palette).
int indices_to_write(const PngFrame& frame, const uint8_t** indices)
{
    thread_local std::vector<uint8_t> merged;
    uint8_t first[256];
    *indices = frame.pixels.data();
    if (first_index_of_each_colour(frame, first)) {
        merged.resize(frame.pixels.size());
        const uint8_t* from = frame.pixels.data();
        uint8_t* to = merged.data();
        size_t count = merged.size();
        for (size_t i = 0; i < count; ++i)
            to[i] = first[from[i]];
        *indices = to;
    }
    uint8_t highest = *std::max_element(*indices, *indices + frame.pixels.size());
    return highest < frame.colours ? highest + 1 : 0;
}

// An indexed frame goes out as it is; RGB of at most 256 colours is
// indexed first (the same pixels in a third of the bytes to compress).
bool encode_frame(const PngFrame& frame, std::vector<uint8_t>* png)
{
    size_t pixels = static_cast<size_t>(frame.width) * frame.height;
    if (frame.colours > 0) {
        if (frame.pixels.size() != pixels)
            return false;
        const uint8_t* indices = nullptr;
        int colours = indices_to_write(frame, &indices);
        return colours > 0 && encode_png({indices, frame.width, frame.height, frame.palette, colours}, PngCompression::fastest,
                          png);
    }
    if (frame.pixels.size() != 3 * pixels)
        return false;
    thread_local std::vector<uint8_t> indices;
    indices.resize(pixels);
    FramePalette palette;
    if (index_frame_colours(frame.pixels.data(), pixels, indices.data(), &palette))
        return encode_png({indices.data(), frame.width, frame.height, palette.rgb, palette.count},
                          PngCompression::fastest, png);
    return encode_png({frame.pixels.data(), frame.width, frame.height}, PngCompression::fastest, png);
}

// Compresses the job's frame, or for a repeat waits for the writer that
// compresses it. Called and returns with the lock held.
bool picture_of(Job& job, std::unique_lock<std::mutex>& held)
{
    Encoded& encoded = *job.encoded;
    if (job.repeat) {
        queue.changed.wait(held, [&] { return encoded.done; });
        return encoded.made;
    }
    held.unlock();
    std::vector<uint8_t> png;
    bool made = encode_frame(*job.frame, &png);
    held.lock();
    encoded.png = std::move(png);
    encoded.made = made;
    encoded.done = true;
    queue.changed.notify_all();
    return made;
}

// A PNG is written whole or not at all: under a private name, renamed
// into place once whole.
bool write_one(const Job& job, bool made, std::string* reason)
{
    std::string why = "the frame cannot be encoded";
    if (made && write_bytes_file(job.file, job.encoded->png, &why))
        return true;
    *reason = "cannot write " + job.file + ": " + why;
    return false;
}

// A job left undone still settles its picture, so that no repeat of it
// waits for ever.
void skip(Job& job)
{
    if (!job.repeat && !job.encoded->done) {
        job.encoded->done = true;
        queue.changed.notify_all();
    }
}

void work()
{
    std::unique_lock<std::mutex> held(queue.lock);
    for (;;) {
        queue.changed.wait(held, [] { return queue.closing || !queue.jobs.empty(); });
        if (queue.jobs.empty())
            return;
        Job job = std::move(queue.jobs.front());
        queue.jobs.pop_front();
        queue.changed.notify_all();
        if (queue.failed && job.number > queue.first_failed) {
            skip(job);
            continue;
        }
        bool made = picture_of(job, held);
        held.unlock();
        // The frame's memory goes back as soon as its PNG is made.
        job.frame.reset();
        std::string reason;
        bool written = write_one(job, made, &reason);
        held.lock();
        if (written) {
            queue.written.emplace_back(job.number, job.file);
        } else if (!queue.failed || job.number < queue.first_failed) {
            queue.failed = true;
            queue.first_failed = job.number;
            queue.reason = reason;
        }
    }
}

}  // namespace

bool same_png_frame(const PngFrame& a, const PngFrame& b)
{
    return a.width == b.width && a.height == b.height && a.colours == b.colours &&
           (a.colours == 0 || std::memcmp(a.palette, b.palette, 3 * static_cast<size_t>(a.colours)) == 0) &&
           a.pixels == b.pixels;
}

std::shared_ptr<PngFrame> png_queue_new_frame()
{
    PngFrame* frame = nullptr;
    {
        Spares& kept = spares();
        std::lock_guard<std::mutex> held(kept.lock);
        if (!kept.frames.empty()) {
            frame = kept.frames.back();
            kept.frames.pop_back();
        }
    }
    if (!frame)
        frame = new PngFrame;
    return std::shared_ptr<PngFrame>(frame, give_back);
}

void png_queue_start(int workers, int waiting)
{
    queue.jobs.clear();
    queue.written.clear();
    queue.room = static_cast<size_t>(std::max(waiting, 1));
    queue.closing = false;
    queue.pushed = 0;
    queue.failed = false;
    queue.first_failed = 0;
    queue.reason.clear();
    queue.last_frame.reset();
    queue.last_encoded.reset();
    for (int i = 0; i < std::max(workers, 1); ++i)
        queue.workers.emplace_back(work);
}

void png_queue_push(uint64_t number, const std::string& file, std::shared_ptr<const PngFrame> frame)
{
    Job job{number, file, nullptr, queue.last_encoded, true};
    if (!queue.last_encoded || frame != queue.last_frame) {
        job.repeat = false;
        job.frame = frame;
        job.encoded = std::make_shared<Encoded>();
        queue.last_frame = std::move(frame);
        queue.last_encoded = job.encoded;
    }
    std::unique_lock<std::mutex> held(queue.lock);
    queue.changed.wait(held, [] { return queue.failed || queue.jobs.size() < queue.room; });
    if (queue.failed) {
        skip(job);
        return;
    }
    queue.jobs.push_back(std::move(job));
    queue.pushed = number + 1;
    queue.changed.notify_all();
}

void png_queue_push(uint64_t number, const std::string& file, const std::vector<uint8_t>& rgb, int width,
                    int height)
{
    std::shared_ptr<PngFrame> frame = png_queue_new_frame();
    frame->pixels.assign(rgb.begin(), rgb.end());
    frame->width = width;
    frame->height = height;
    frame->colours = 0;
    if (queue.last_frame && same_png_frame(*frame, *queue.last_frame))
        png_queue_push(number, file, queue.last_frame);
    else
        png_queue_push(number, file, std::move(frame));
}

bool png_queue_failed(std::string* reason)
{
    std::lock_guard<std::mutex> held(queue.lock);
    if (queue.failed)
        *reason = queue.reason;
    return queue.failed;
}

uint64_t png_queue_finish()
{
    {
        std::lock_guard<std::mutex> held(queue.lock);
        queue.closing = true;
        queue.changed.notify_all();
    }
    for (std::thread& worker : queue.workers)
        worker.join();
    queue.workers.clear();
    queue.last_frame.reset();
    queue.last_encoded.reset();
    if (!queue.failed)
        return queue.pushed;
    for (const auto& [number, file] : queue.written) {
        if (number > queue.first_failed)
            std::remove(file.c_str());
    }
    return queue.first_failed;
}
