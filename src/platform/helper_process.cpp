/*
 * Starts the running executable again as a child whose standard output is a pipe, and moves exact
 * byte counts through it. The parent starts, reads, stops and then closes; the child calls only
 * the write function. Stopping ends and reaps the process but leaves the descriptor and the struct
 * in place for a reader still at work, and closing frees both.
 */
#include "platform/helper_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

extern char** environ;

struct HelperProcess {
    pid_t pid = -1;
    int output = -1;  // the pipe's end we read
    // Atomic, so that one thread can stop the helper while another is reading.
    std::atomic<bool> stopping{false};
};

namespace {

std::string running_executable()
{
    char path[PATH_MAX];
    // readlink adds no terminator, so one byte is kept back for it.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return "";
    path[n] = '\0';
    return path;
}

}  // namespace

HelperProcess* helper_process_start(const std::vector<std::string>& args, std::string* error)
{
    std::string program = running_executable();
    if (program.empty()) {
        *error = "the running program's path is unknown";
        return nullptr;
    }
    int fds[2] = {-1, -1};
    if (pipe2(fds, O_CLOEXEC) != 0) {
        *error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return nullptr;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy on descriptor 1 loses close-on-exec, while both original pipe ends close when the
    // child executes.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A process group of its own: Ctrl+C at the terminal is the show's.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    std::vector<char*> argv;
    // These pointers borrow from `program` and `args`, which outlive the spawn call.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn returns the error number itself, hence strerror(spawned) below.
    int spawned = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The parent must drop its write end, or reading would never see the end of the output.
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        *error = std::string("cannot start ") + program + ": " + std::strerror(spawned);
        return nullptr;
    }
    auto* helper = new HelperProcess;
    helper->pid = pid;
    helper->output = fds[0];
    return helper;
}

bool helper_process_read(HelperProcess* helper, void* data, size_t size)
{
    auto* bytes = static_cast<uint8_t*>(data);
    while (size > 0) {
        if (helper->stopping.load())
            return false;
        // A pipe may give fewer bytes than asked, so the loop goes on; 0 is the end of output,
        // even partway through a block.
        ssize_t n = read(helper->output, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void helper_process_stop(HelperProcess* helper)
{
    if (!helper)
        return;
    // Set before the kill, so a reader woken by it finds the flag on its next round.
    helper->stopping = true;
    kill(helper->pid, SIGKILL);
    int status = 0;
    // Reaps the child so that no zombie stays; the pid is not ours after this, so stop a helper
    // only once.
    while (waitpid(helper->pid, &status, 0) < 0 && errno == EINTR) {
    }
}

void helper_process_close(HelperProcess* helper)
{
    if (!helper)
        return;
    close(helper->output);
    delete helper;
}

bool helper_output_write(const void* data, size_t size)
{
    // A show that is gone closes the pipe: the write fails, the helper ends.
    signal(SIGPIPE, SIG_IGN);
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        ssize_t n = write(1, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}
