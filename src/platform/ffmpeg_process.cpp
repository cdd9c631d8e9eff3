/*
 * Runs ffmpeg as a child process and collects what it says. ffmpeg_start makes the pipes, forks,
 * and starts a thread that drains standard error into memory while the caller feeds frames through
 * ffmpeg_write. ffmpeg_finish closes the input, reaps the child, joins the thread and stores the
 * result; the handle's deleter calls it too, so dropping a handle waits for ffmpeg to end. The
 * other functions build file arguments, look for ffmpeg on PATH and shorten its messages.
 */
#include "platform/ffmpeg_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

// `lock` guards `said`, which the reader thread and ffmpeg_said share. Once started, the reader
// owns `errors` and closes it; `input` belongs to the caller's side. `succeeded` means something
// only once `finished` is set.
struct FfmpegProcess {
    pid_t pid = -1;
    int input = -1;
    int errors = -1;
    std::thread reader;
    std::mutex lock;
    std::string said;
    bool finished = false;
    bool succeeded = false;
};

namespace {

constexpr size_t kept_bytes = 64 * 1024;

void read_errors(FfmpegProcess* process)
{
    char buffer[4096];
    while (true) {
        ssize_t n = read(process->errors, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // 0 is the end of the pipe, reached when no process holds its write end any more.
        if (n <= 0)
            break;
        // Locked after the read, so ffmpeg_said need not wait while ffmpeg is silent.
        std::lock_guard<std::mutex> hold(process->lock);
        process->said.append(buffer, static_cast<size_t>(n));
        // Drops the oldest bytes: 65000 held and 4096 new make 69096, so the first 3560 go.
        if (process->said.size() > kept_bytes)
            process->said.erase(0, process->said.size() - kept_bytes);
    }
    close(process->errors);
    process->errors = -1;
}

void close_pair(int fds[2])
{
    // Entries still at -1 were never opened, as with the input pair when feed is false.
    for (int i = 0; i < 2; ++i) {
        if (fds[i] >= 0)
            close(fds[i]);
    }
}

}  // namespace

void FfmpegProcessDeleter::operator()(FfmpegProcess* process) const
{
    // Must come before the delete: destroying a std::thread that is still joinable ends the
    // program.
    ffmpeg_finish(*process);
    delete process;
}

FfmpegHandle ffmpeg_start(const std::vector<std::string>& args, bool feed, const std::vector<int>& pass)
{
    // Close-on-exec: no later child (the next ffmpeg) holds these open.
    int input[2] = {-1, -1};
    int errors[2] = {-1, -1};
    if ((feed && pipe2(input, O_CLOEXEC) != 0) || pipe2(errors, O_CLOEXEC) != 0) {
        close_pair(input);
        return nullptr;
    }
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    // execvp finds the end of the arguments by this null.
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        close_pair(input);
        close_pair(errors);
        return nullptr;
    }
    if (pid == 0) {
        // A process group of its own: Ctrl+C at the terminal goes to the
        // show alone, which then closes the pipe so that ffmpeg finishes
        // the file instead of dying with it half written.
        setpgid(0, 0);
        // dup2 copies do not inherit close-on-exec, so descriptors 0 and 2 survive the exec while
        // the pipe's own ends close.
        int in = feed ? input[0] : open("/dev/null", O_RDONLY);
        if (in >= 0)
            dup2(in, 0);
        dup2(errors[1], 2);
        // Runs in the child, so the flag is cleared in its copy of the descriptor table and the
        // parent's stays set.
        for (int fd : pass)
            fcntl(fd, F_SETFD, 0);
        execvp("ffmpeg", argv.data());
        // Reached when the exec failed. _exit skips the exit handlers and stdio buffers copied
        // from the parent. The parent already has a handle by then, so a missing ffmpeg shows up
        // as a false ffmpeg_finish.
        _exit(127);
    }
    FfmpegHandle process(new FfmpegProcess);
    process->pid = pid;
    if (feed) {
        // With our copy of the read end closed, a write after ffmpeg's death fails instead of
        // filling a pipe nobody reads.
        close(input[0]);
        process->input = input[1];
    }
    // Our copy of the write end must go, or the reader would never see the end and ffmpeg_finish
    // would hang in join.
    close(errors[1]);
    process->errors = errors[0];
    // A thread drains it while frames are written, so that ffmpeg never
    // stalls on a full pipe.
    process->reader = std::thread(read_errors, process.get());
    return process;
}

bool ffmpeg_write(FfmpegProcess& process, const uint8_t* data, size_t size)
{
    // A pipe whose reader died must give an error, not kill the show.
    signal(SIGPIPE, SIG_IGN);
    int fd = ffmpeg_input(process);
    // A pipe may take part of the data, so the loop moves on by what was written.
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void ffmpeg_set_input_room(FfmpegProcess& process, size_t bytes)
{
    fcntl(ffmpeg_input(process), F_SETPIPE_SZ, static_cast<int>(bytes));
}

bool ffmpeg_on_path()
{
    const char* path = std::getenv("PATH");
    if (!path)
        return false;
    std::string dirs = path;
    size_t start = 0;
    // "/bin:/usr/bin" is 13 long: the entries start at 0 and 5, and the next start, 14, ends the
    // loop.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/ffmpeg";
        if (access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

int ffmpeg_input(const FfmpegProcess& process)
{
    return process.input;
}

bool ffmpeg_finish(FfmpegProcess& process)
{
    // The child can be reaped just once, so later calls return the stored result.
    if (process.finished)
        return process.succeeded;
    // Closed before the wait: ffmpeg takes this as the end of its input, and could otherwise wait
    // for more while we wait for it.
    if (process.input >= 0) {
        close(process.input);
        process.input = -1;
    }
    int status = 0;
    bool waited = true;
    while (waitpid(process.pid, &status, 0) < 0) {
        if (errno != EINTR) {
            waited = false;
            break;
        }
    }
    // After the join, `said` holds the last of the output.
    if (process.reader.joinable())
        process.reader.join();
    process.finished = true;
    // Death by a signal or a failed wait counts as failure, like a non-zero status.
    process.succeeded = waited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return process.succeeded;
}

std::string ffmpeg_said(FfmpegProcess& process)
{
    std::lock_guard<std::mutex> hold(process.lock);
    return process.said;
}

std::string ffmpeg_file_argument(const std::string& path)
{
    std::error_code error;
    // The error_code form does not throw; on failure the path is used as given. Normalising works
    // on the text alone: "/a/./b/../c.mp4" becomes "/a/c.mp4".
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return "file:" + (error ? path : absolute.lexically_normal().string());
}

std::string ffmpeg_fd_argument(int fd, const std::string& path)
{
    // Descriptors 0 to 2 are the child's standard streams, not this file.
    if (fd < 3 || access("/proc/self/fd", X_OK) != 0)
        return ffmpeg_file_argument(path);
    // "self" is resolved inside ffmpeg, so the number must be one listed in `pass`.
    return "file:/proc/self/fd/" + std::to_string(fd);
}

std::string last_lines(const std::string& text, int count)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        // Trimmed before the empty test, so a line of spaces or a lone carriage return is dropped.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
        start = end + 1;
    }
    std::string out;
    // Five lines with count 2 start at index 3. The comparison keeps the unsigned subtraction from
    // wrapping when there are fewer lines than asked for.
    size_t first = lines.size() > static_cast<size_t>(count) ? lines.size() - static_cast<size_t>(count) : 0;
    for (size_t i = first; i < lines.size(); ++i)
        out += (out.empty() ? "" : "; ") + lines[i];
    return out;
}
