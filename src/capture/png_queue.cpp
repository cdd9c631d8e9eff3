#include "capture/png_queue.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "capture/frame_palette.h"
#include "platform/png_file.h"

namespace {

struct Job {
    uint64_t number = 0;
    std::string file;
    std::vector<uint8_t> rgb;
    int width = 0;
    int height = 0;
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
};

Queue queue;

// A frame of at most 256 colours goes out as indices with its palette: the
// same pixels in a third of the bytes to compress.
bool write_frame(const Job& job)
{
    thread_local std::vector<uint8_t> indices;
    size_t pixels = static_cast<size_t>(job.width) * job.height;
    indices.resize(pixels);
    FramePalette palette;
    if (index_frame_colours(job.rgb.data(), pixels, indices.data(), &palette))
        return write_indexed_png(job.file, indices.data(), job.width, job.height, palette.rgb, palette.count,
                                 PngCompression::fastest);
    return write_rgb_png(job.file, job.rgb.data(), job.width, job.height, PngCompression::fastest);
}

// A PNG is written whole or not at all: a failed one is removed.
bool write_one(const Job& job, std::string* reason)
{
    errno = 0;
    if (write_frame(job))
        return true;
    int why = errno;
    std::remove(job.file.c_str());
    *reason = "cannot write " + job.file + ": " + (why != 0 ? std::strerror(why) : "write error");
    return false;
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
        if (queue.failed && job.number > queue.first_failed)
            continue;
        held.unlock();
        std::string reason;
        bool written = write_one(job, &reason);
        held.lock();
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
    for (int i = 0; i < std::max(workers, 1); ++i)
        queue.workers.emplace_back(work);
}

void png_queue_push(uint64_t number, const std::string& file, const std::vector<uint8_t>& rgb, int width,
                    int height)
{
    std::vector<uint8_t> copy;
    {
        std::lock_guard<std::mutex> held(queue.lock);
        if (!queue.spare.empty()) {
            copy = std::move(queue.spare.back());
            queue.spare.pop_back();
        }
    }
    copy.assign(rgb.begin(), rgb.end());
    std::unique_lock<std::mutex> held(queue.lock);
    queue.changed.wait(held, [] { return queue.failed || queue.jobs.size() < queue.room; });
    if (queue.failed)
        return;
    queue.jobs.push_back(Job{number, file, std::move(copy), width, height});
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
    if (!queue.failed)
        return queue.pushed;
    for (const auto& [number, file] : queue.written) {
        if (number > queue.first_failed)
            std::remove(file.c_str());
    }
    return queue.first_failed;
}
