/*
 * Records the show as numbered PNG files with a WAV beside them, or as an MP4 encoded by ffmpeg.
 * capture_start chooses between the two from the target's name and opens the audio file; each
 * capture_frame first repeats the previous picture for the frame instants that passed before the
 * new one appeared, then stores the new one. Sound is appended separately as it is rendered.
 * capture_finish fills in the remaining frames, gives the audio the same length and, for a video,
 * joins the two. The first failure sticks: it stops further writing and is the reason
 * capture_finish returns.
 */
#include "platform/capture.h"

#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/wav_file.h"

namespace {

enum class Target { none, folder, video };

// State of the one capture at a time; capture_start replaces it as a whole, so nothing carries
// over from an earlier run.
struct Capture {
    Target target = Target::none;
    std::string path;           // the folder or the .mp4 file
    std::string video_only;     // the video before the audio is muxed in
    std::string audio_path;     // audio.wav in the folder, or a temporary one
    int width = 0;
    int height = 0;
    std::vector<uint8_t> shown;  // RGB of the frame currently shown
    uint64_t next_frame = 0;     // number of the next frame to write
    // -1 until the first picture has started ffmpeg; capture_finish uses this to tell whether
    // there is an encoder to wait for.
    pid_t encoder = -1;
    int encoder_pipe = -1;
    WavWriter audio;
    // Set by the first sound; without it the finished video gets no audio track.
    bool audio_seen = false;
    uint32_t last_progress_ms = 0;
    bool failed = false;
    std::string failure;
};

Capture capture;
int frame_rate = 60;

bool ends_with(const std::string& text, const char* suffix)
{
    size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

bool find_on_path(const char* program)
{
    const char* path = std::getenv("PATH");
    if (!path)
        return false;
    std::string dirs = path;
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        // The last entry has no colon after it: end becomes the length, so start then passes it
        // and the loop ends.
        if (end == std::string::npos)
            end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Runs ffmpeg with an argument vector (no shell, so no file name is ever
// interpreted). With want_pipe, its standard input is a pipe we write to.
pid_t spawn_ffmpeg(const std::vector<std::string>& args, int* pipe_out)
{
    int fds[2] = {-1, -1};
    if (pipe_out && pipe(fds) != 0)
        return -1;
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    // The child closes both original descriptors after the dup2; if it kept the write end, ffmpeg
    // would hold its own input open and never see the end of it.
    if (pid == 0) {
        if (pipe_out) {
            dup2(fds[0], 0);
            close(fds[0]);
            close(fds[1]);
        } else {
            // ffmpeg reads key presses from its standard input, so without a pipe it gets
            // /dev/null and not the terminal.
            int null_fd = open("/dev/null", O_RDONLY);
            if (null_fd >= 0)
                dup2(null_fd, 0);
        }
        // The pointers borrow from `args`, which outlives the execvp; the list has to end with a
        // null pointer.
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execvp("ffmpeg", argv.data());
        // Reached only when execvp fails. _exit skips the exit handlers and stdio buffers copied
        // from the parent, and the non-zero status makes wait_for return false.
        _exit(127);
    }
    if (pipe_out) {
        // With the read end closed here, a write fails once ffmpeg is gone, where otherwise it
        // could block on a full pipe that nobody reads.
        close(fds[0]);
        *pipe_out = fds[1];
    }
    return pid;
}

// True only for a normal exit with status 0; an end by a signal counts as failure. A wait
// interrupted by a signal is tried again.
bool wait_for(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Keeps and prints only the first reason, since later failures tend to follow from it. From then
// on write_shown_frame and capture_audio do nothing, and capture_finish skips the muxing.
void fail(const std::string& reason)
{
    if (!capture.failed) {
        capture.failed = true;
        capture.failure = reason;
        std::fprintf(stderr, "brovanel: capture: %s\n", reason.c_str());
    }
}

bool write_png(const std::string& file, const uint8_t* rgb, int width, int height)
{
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        std::fclose(out);
        return false;
    }
    // libpng reports an error in the calls below by jumping back to here, where setjmp then
    // returns non-zero; the cleanup therefore covers them all.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(out);
        return false;
    }
    png_init_io(png, out);
    // Fast compression without row filters: a capture writes thousands of
    // frames, and on the show's flat-coloured, dithered frames the filters
    // cost more than twice the time and give larger files (bench/README.md).
    png_set_compression_level(png, 1);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<uint8_t*>(rgb + static_cast<size_t>(y) * width * 3));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Buffered data may reach the disk only at the close, so a full disk can show up here first.
    return std::fclose(out) == 0;
}

// PNG files are compressed on worker threads while the show renders the
// next frames. At most a few frames wait; beyond that the show waits for
// room. The first failure is kept and reported by the show's thread.
struct PngWriters {
    // Guards jobs, closing and failure while the writers run; threads and queue_limit are used by
    // the show's thread alone.
    std::mutex mutex;
    // Serves both directions, work for the writers and room for the show, which is why it is
    // signalled with notify_all: waking a single waiter could pick the wrong side.
    std::condition_variable changed;
    struct Job {
        std::string file;
        std::vector<uint8_t> rgb;
    };
    std::deque<Job> jobs;
    std::vector<std::thread> threads;
    size_t queue_limit = 0;
    bool closing = false;
    std::string failure;
};

// Never destroyed: the threads are joined by capture_finish.
PngWriters& png_writers = *new PngWriters;

// Body of one writer thread. It holds the lock except while compressing, so several files are
// written at once and the show can queue more meanwhile.
void run_png_writer(int width, int height)
{
    std::unique_lock<std::mutex> lock(png_writers.mutex);
    for (;;) {
        png_writers.changed.wait(lock, [] { return png_writers.closing || !png_writers.jobs.empty(); });
        // Tests the queue and not `closing`, so the files still waiting at shut-down are written
        // before the thread ends.
        if (png_writers.jobs.empty())
            return;  // closing, and nothing left to write
        PngWriters::Job job = std::move(png_writers.jobs.front());
        png_writers.jobs.pop_front();
        png_writers.changed.notify_all();  // room in the queue
        lock.unlock();
        bool written = write_png(job.file, job.rgb.data(), width, height);
        std::string reason = written ? "" : "cannot write " + job.file + ": " + std::strerror(errno);
        lock.lock();
        // A failure does not end the thread: it goes on emptying the queue, so a show waiting for
        // room in queue_png still wakes up.
        if (!written && png_writers.failure.empty())
            png_writers.failure = reason;
    }
}

void start_png_writers(int width, int height)
{
    unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count is unknown, which gives one thread. With 16
    // cores there are 4 threads and room for 8 waiting frames.
    unsigned count = std::clamp(cores, 1u, 4u);
    // Still true after an earlier stop; it must be cleared before the threads start, or they would
    // find the queue empty and return at once.
    png_writers.closing = false;
    png_writers.failure.clear();
    png_writers.queue_limit = 2 * count;
    for (unsigned i = 0; i < count; ++i)
        png_writers.threads.emplace_back(run_png_writer, width, height);
}

// Waits for every queued file, ends the threads; false with the first
// failure's reason.
bool stop_png_writers(std::string* failure)
{
    {
        // Set under the lock so that a writer which has just found nothing to do cannot miss the
        // wake-up between its test and its sleep.
        std::lock_guard<std::mutex> lock(png_writers.mutex);
        png_writers.closing = true;
    }
    png_writers.changed.notify_all();
    for (std::thread& thread : png_writers.threads)
        thread.join();
    // capture_finish takes an empty list to mean that no writers run.
    png_writers.threads.clear();
    *failure = png_writers.failure;
    return failure->empty();
}

// Queues one file; false with the reason when an earlier one failed.
bool queue_png(const std::string& file, const std::vector<uint8_t>& rgb, std::string* failure)
{
    std::unique_lock<std::mutex> lock(png_writers.mutex);
    png_writers.changed.wait(lock, [] { return png_writers.jobs.size() < png_writers.queue_limit; });
    if (!png_writers.failure.empty()) {
        *failure = png_writers.failure;
        return false;
    }
    // The pixels are copied, because capture.shown is overwritten by the next picture while this
    // file may still be waiting.
    png_writers.jobs.push_back({file, rgb});
    lock.unlock();
    png_writers.changed.notify_all();
    return true;
}

void write_shown_frame()
{
    if (capture.failed)
        return;
    if (capture.target == Target::folder) {
        // Frame 42 becomes /frame-000042.png. Larger numbers just grow longer, and even 20 digits
        // fit: 7 + 20 + 4 characters and the terminating zero make 32.
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%06llu.png",
                      static_cast<unsigned long long>(capture.next_frame));
        std::string failure;
        if (!queue_png(capture.path + name, capture.shown, &failure))
            fail(failure);
    } else if (capture.target == Target::video) {
        const uint8_t* data = capture.shown.data();
        size_t left = capture.shown.size();
        // A pipe may take only part of a frame. Raw video has no frame markers, so every byte must
        // go out or later frames would be shifted. For 640x480, 921600 bytes are due; if one write
        // takes 65536, the loop goes on with 856064.
        while (left > 0) {
            ssize_t n = write(capture.encoder_pipe, data, left);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                fail("ffmpeg stopped taking frames for " + capture.path);
                return;
            }
            data += n;
            left -= static_cast<size_t>(n);
        }
    }
    ++capture.next_frame;
}

// Writes the frame shown so far for every frame instant before sample
// position `samples`.
void write_frames_before(uint64_t samples)
{
    while (capture_frame_time(capture.next_frame) < samples && !capture.failed)
        write_shown_frame();
    // One progress line at most per five seconds on this clock, however many frames were written.
    uint32_t ms = platform_clock_peek();
    if (ms - capture.last_progress_ms >= 5000) {
        capture.last_progress_ms = ms;
        std::fprintf(stderr, "brovanel: capture: %u.%03u s of show, %llu frames written\n", ms / 1000,
                     ms % 1000, static_cast<unsigned long long>(capture.next_frame));
    }
}

// Starts ffmpeg reading raw RGB frames from the pipe. Such input has no header, so size and rate
// are given as arguments, and capture.width and height must be set before the call. The result has
// no sound yet and goes to the intermediate file.
bool start_encoder()
{
    char size[32];
    std::snprintf(size, sizeof size, "%dx%d", capture.width, capture.height);
    std::string rate = std::to_string(frame_rate);
    std::vector<std::string> args = {
        "ffmpeg", "-hide_banner", "-loglevel", "error", "-y",
        "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", size, "-r", rate, "-i", "-",
        "-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-pix_fmt", "yuv420p",
        "-movflags", "+faststart", capture.video_only,
    };
    capture.encoder = spawn_ffmpeg(args, &capture.encoder_pipe);
    if (capture.encoder < 0) {
        fail("cannot start ffmpeg");
        return false;
    }
    return true;
}

}  // namespace

// On failure the target ends up as none, so capture_active is false and the later calls do
// nothing.
bool capture_start(const std::string& target, std::string* error)
{
    capture = Capture();
    capture.path = target;
    if (ends_with(target, ".mp4")) {
        if (!find_on_path("ffmpeg")) {
            *error = "--capture " + target +
                     " needs ffmpeg, which is not on PATH (install it with: apt-get install ffmpeg)";
            return false;
        }
        capture.target = Target::video;
        // Both intermediate files lie beside the result: show.mp4 gives show.mp4.video.mp4 and
        // show.mp4.audio.wav, which capture_finish removes.
        capture.video_only = target + ".video.mp4";
        capture.audio_path = target + ".audio.wav";
        // A pipe whose reader died must give an error, not kill the show.
        signal(SIGPIPE, SIG_IGN);
    } else {
        struct stat info;
        if (stat(target.c_str(), &info) != 0) {
            // Creates the last folder of the path only; its parent has to exist.
            if (mkdir(target.c_str(), 0777) != 0) {
                *error = "cannot create capture folder " + target + ": " + std::strerror(errno);
                return false;
            }
        } else if (!S_ISDIR(info.st_mode)) {
            *error = "capture target " + target + " is neither a folder nor a .mp4 file name";
            return false;
        }
        capture.target = Target::folder;
        capture.audio_path = target + "/audio.wav";
    }
    // Opened before any picture arrives, so a target that cannot be written is reported at the
    // start and not after the show.
    if (!capture.audio.open(capture.audio_path, virtual_samples_per_second, 2)) {
        *error = "cannot write " + capture.audio_path + ": " + std::strerror(errno);
        capture.target = Target::none;
        return false;
    }
    return true;
}

bool capture_active()
{
    return capture.target != Target::none;
}

// Takes a picture that appears at `boundary`. If several appear between two frame instants, only
// the last of them is written; if none does, the old one is repeated.
void capture_frame(uint64_t boundary, const uint8_t* pixels, int pitch, const PixelFormatInfo& format,
                   int width, int height)
{
    if (capture.target == Target::none)
        return;
    // The first picture fixes the size, which the encoder and the PNG writers need before they can
    // start. Later pictures must have the same size, as the buffer is not resized.
    if (capture.width == 0) {
        capture.width = width;
        capture.height = height;
        // Black, which is what frame instants before the first picture get.
        capture.shown.assign(static_cast<size_t>(width) * height * 3, 0);
        if (capture.target == Target::video && !start_encoder())
            return;
        if (capture.target == Target::folder)
            start_png_writers(width, height);
    }
    uint64_t shown_from = refresh_boundary(boundary);
    // Instants strictly before the change still show the old picture, so this has to come before
    // the decoding overwrites it.
    write_frames_before(shown_from);
    for (int y = 0; y < height; ++y)
        decode_row_to_rgb(pixels + static_cast<size_t>(y) * pitch, format, width,
                          capture.shown.data() + static_cast<size_t>(y) * width * 3);
    // The + 1 includes an instant that falls exactly on the change. At 60 frames and 48000 samples
    // a second, a picture shown from sample 1600 leaves the instant at 800 to the old picture and
    // takes 1600 itself.
    write_frames_before(shown_from + 1);
}

void capture_audio(const int16_t* samples, size_t frames)
{
    if (capture.target == Target::none || capture.failed)
        return;
    capture.audio_seen = true;
    if (!capture.audio.write(samples, frames))
        fail("cannot write " + capture.audio_path);
}

// Zero or less falls back to 60. Set it before a capture starts: the rate defines the time of each
// frame number, and ffmpeg is told it only once.
void capture_set_frame_rate(int fps)
{
    frame_rate = fps > 0 ? fps : 60;
}

uint64_t capture_frame_time(uint64_t j)
{
    uint64_t rate = static_cast<uint64_t>(frame_rate);
    // Rounds up to the first sample at or after the exact instant. With 48000 samples a second,
    // frame 1 lies at 800 for 60 frames a second, and at 6858 (from 6857.14) for 7.
    return (j * virtual_samples_per_second + rate - 1) / rate;
}

// The first frame instant strictly after now, so the current picture gets its full time. At 60
// frames and 48000 samples a second, now = 800 gives 1600, not 800.
uint64_t capture_end_time()
{
    uint64_t now = virtual_clock_samples();
    uint64_t j = now * static_cast<uint64_t>(frame_rate) / virtual_samples_per_second;
    while (capture_frame_time(j) <= now)
        ++j;
    return capture_frame_time(j);
}

uint64_t capture_frames_written()
{
    return capture.next_frame;
}

// Order matters: the last frames are written first, because their number sets the length of the
// audio, and both inputs must be complete before the muxing. Without a capture it returns true.
bool capture_finish(std::string* error)
{
    if (capture.target == Target::none)
        return true;
    if (capture.width > 0) {
        // Every frame instant up to now shows the last frame.
        write_frames_before(capture_end_time());
    }
    std::string png_failure;
    if (!png_writers.threads.empty() && !stop_png_writers(&png_failure))
        fail(png_failure);
    // The music is exactly as long as the frames.
    uint64_t audio_frames = capture_frame_time(capture.next_frame);
    bool audio_ok = capture.audio.finish(audio_frames);
    if (!audio_ok)
        fail("cannot write " + capture.audio_path);
    if (capture.target == Target::video && capture.encoder > 0) {
        // Closing the pipe is how ffmpeg learns that the video is complete; waiting for it first
        // would never end.
        close(capture.encoder_pipe);
        if (!wait_for(capture.encoder))
            fail("ffmpeg failed to encode " + capture.video_only);
        if (!capture.failed) {
            std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y",
                                             "-i", capture.video_only};
            if (capture.audio_seen) {
                args.insert(args.end(), {"-i", capture.audio_path, "-c:a", "aac", "-b:a", "192k"});
            }
            // The pictures are copied as already encoded; only the sound is compressed in this
            // step.
            args.insert(args.end(), {"-c:v", "copy", "-movflags", "+faststart", capture.path});
            pid_t mux = spawn_ffmpeg(args, nullptr);
            if (mux < 0 || !wait_for(mux))
                fail("ffmpeg failed to write " + capture.path);
        }
        // The intermediate files go even when encoding or muxing failed.
        std::remove(capture.video_only.c_str());
        std::remove(capture.audio_path.c_str());
    } else if (capture.target == Target::video) {
        // The encoder never ran, for example because no picture arrived, so the audio file is the
        // only one to remove.
        std::remove(capture.audio_path.c_str());
    }
    std::fprintf(stderr, "brovanel: capture: %llu frames written to %s\n",
                 static_cast<unsigned long long>(capture.next_frame), capture.path.c_str());
    // A second call now returns true at once, while the frame count stays readable until the next
    // capture_start.
    capture.target = Target::none;
    if (capture.failed) {
        *error = capture.failure;
        return false;
    }
    return true;
}

void decode_row_to_rgb(const uint8_t* row, const PixelFormatInfo& format, int width, uint8_t* rgb)
{
    // A red mask covering the lowest 8 or 5 bits means red comes first in memory or lowest in the
    // 16-bit value; other masks are taken as red high.
    bool red_low = format.red_mask == 0xFF || format.red_mask == 0x1F;
    for (int x = 0; x < width; ++x) {
        uint8_t r = 0, g = 0, b = 0;
        if (format.bits == 32 || format.bits == 24) {
            const uint8_t* p = row + x * (format.bits / 8);
            // Memory order is B, G, R with red in the high mask, R, G, B otherwise.
            r = red_low ? p[0] : p[2];
            g = p[1];
            b = red_low ? p[2] : p[0];
        } else {
            // Every depth other than 24 and 32 is read as little-endian 16-bit pixels with 5, 6
            // and 5 bits.
            unsigned v = static_cast<unsigned>(row[2 * x] | row[2 * x + 1] << 8);
            // For v = 0xF800, high is 31 and the others are 0; 31 then widens to 248 | 7 = 255, so
            // full intensity stays full.
            unsigned high = (v >> 11) & 31, mid = (v >> 5) & 63, low = v & 31;
            // Five and six bits back to eight by repeating the top bits.
            uint8_t h8 = static_cast<uint8_t>(high << 3 | high >> 2);
            uint8_t l8 = static_cast<uint8_t>(low << 3 | low >> 2);
            g = static_cast<uint8_t>(mid << 2 | mid >> 4);
            r = red_low ? l8 : h8;
            b = red_low ? h8 : l8;
        }
        rgb[3 * x] = r;
        rgb[3 * x + 1] = g;
        rgb[3 * x + 2] = b;
    }
}
