#include "capture/png_queue.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "capture/frame_palette.h"
#include "platform/png_file.h"

namespace {

// The PNG of one picture, shared by the frames that show it: a frame equal
// to the one before it is not compressed again.
struct Encoded {
    bool done = false;  // set by the writer that compresses it (or skips it)
    bool made = false;
    std::vector<uint8_t> png;
};

struct Job {
    uint64_t number = 0;
    std::string file;
    std::vector<uint8_t> rgb;  // empty for a repeat
    int width = 0;
    int height = 0;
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
    // Frame buffers given back by the writers: reused rather than freed,
    // since a fresh frame-sized allocation costs a page fault per page.
    std::vector<std::vector<uint8_t>> spare;
    // The last picture pushed and its PNG (the pushing thread's own).
    std::vector<uint8_t> last_rgb;
    int last_width = 0;
    int last_height = 0;
    std::shared_ptr<Encoded> last_encoded;
};

Queue queue;

// A frame of at most 256 colours goes out as indices with its palette: the
// same pixels in a third of the bytes to compress.
bool encode_frame(const Job& job, std::vector<uint8_t>* png)
{
    thread_local std::vector<uint8_t> indices;
    size_t pixels = static_cast<size_t>(job.width) * job.height;
    indices.resize(pixels);
    FramePalette palette;
    if (index_frame_colours(job.rgb.data(), pixels, indices.data(), &palette))
        return encode_png({indices.data(), job.width, job.height, palette.rgb, palette.count},
                          PngCompression::fastest, png);
    return encode_png({job.rgb.data(), job.width, job.height}, PngCompression::fastest, png);
}

// Compresses the job's picture, or for a repeat waits for the writer that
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
    bool made = encode_frame(job, &png);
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
        std::string reason;
        bool written = write_one(job, made, &reason);
        held.lock();
        if (!job.repeat)
            queue.spare.push_back(std::move(job.rgb));
        if (written) {
            queue.written.emplace_back(job.number, job.file);
        } else if (!queue.failed || job.number < queue.first_failed) {
            queue.failed = true;
            queue.first_failed = job.number;
            queue.reason = reason;
        }
    }
}

bool same_as_last(const std::vector<uint8_t>& rgb, int width, int height)
{
    return queue.last_encoded && width == queue.last_width && height == queue.last_height &&
           rgb == queue.last_rgb;
}

}  // namespace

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
    queue.last_encoded.reset();
    for (int i = 0; i < std::max(workers, 1); ++i)
        queue.workers.emplace_back(work);
}

void png_queue_push(uint64_t number, const std::string& file, const std::vector<uint8_t>& rgb, int width,
                    int height)
{
    Job job{number, file, {}, width, height, queue.last_encoded, true};
    if (!same_as_last(rgb, width, height)) {
        job.repeat = false;
        job.encoded = std::make_shared<Encoded>();
        {
            std::lock_guard<std::mutex> held(queue.lock);
            if (!queue.spare.empty()) {
                job.rgb = std::move(queue.spare.back());
                queue.spare.pop_back();
            }
        }
        job.rgb.assign(rgb.begin(), rgb.end());
        queue.last_rgb.assign(rgb.begin(), rgb.end());
        queue.last_width = width;
        queue.last_height = height;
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
    queue.spare.clear();
    queue.last_encoded.reset();
    queue.last_rgb.clear();
    if (!queue.failed)
        return queue.pushed;
    for (const auto& [number, file] : queue.written) {
        if (number > queue.first_failed)
            std::remove(file.c_str());
    }
    return queue.first_failed;
}
