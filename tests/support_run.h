// Running the built programs as a user would, with what they cost as the
// system measured it: their own CPU time and peak resident size (never the
// wall clock), read from the rusage of the process that ran them.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support_data.h"

namespace support_run {

struct ProgramRun {
    int status = -1;         // exit status; 128 + N when ended by signal N
    std::string out;         // standard output
    std::string err;         // standard error
    double cpu_seconds = 0;  // user and system time of the program and its children
    long peak_kb = 0;        // the largest resident size among them
};

inline std::string text_of(const std::string& path)
{
    std::vector<uint8_t> bytes = support_data::read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

// A program started with sh in `folder`, its output going to files there,
// waited for by an intermediate process that reads the resources its
// children used (so that nothing else the test program ran is counted).
class Started {
public:
    Started(const std::string& folder, const std::string& command) : folder_(folder)
    {
        static int serial = 0;
        std::string tag = std::to_string(getpid()) + "-" + std::to_string(serial++);
        out_path_ = folder + "/.run-out-" + tag;
        err_path_ = folder + "/.run-err-" + tag;
        std::string line = "cd " + support_data::shell_word(folder) + " && exec " + command + " >" +
                           support_data::shell_word(out_path_) + " 2>" + support_data::shell_word(err_path_);
        if (pipe(report_) != 0)
            return;
        measurer_ = fork();
        if (measurer_ == 0) {
            close(report_[0]);
            pid_t child = fork();
            if (child == 0) {
                execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
                _exit(127);
            }
            // The program's own id first, for signal().
            long id = child;
            ssize_t ignored = write(report_[1], &id, sizeof id);
            int raw = 0;
            waitpid(child, &raw, 0);
            struct rusage usage {};
            getrusage(RUSAGE_CHILDREN, &usage);
            long status = WIFEXITED(raw) ? WEXITSTATUS(raw) : WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : -1;
            long values[4] = {status, usage.ru_maxrss, usage.ru_utime.tv_sec * 1000000 + usage.ru_utime.tv_usec,
                              usage.ru_stime.tv_sec * 1000000 + usage.ru_stime.tv_usec};
            ignored = write(report_[1], values, sizeof values);
            (void)ignored;
            _exit(0);
        }
        close(report_[1]);
        long id = -1;
        if (read(report_[0], &id, sizeof id) == static_cast<ssize_t>(sizeof id))
            program_ = static_cast<pid_t>(id);
    }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;
    ~Started() { finish(); }

    // Sends `signal_number` to the program (sh execs it: the same process).
    void signal(int signal_number)
    {
        if (program_ > 0 && !finished_)
            kill(program_, signal_number);
    }

    ProgramRun finish()
    {
        if (finished_)
            return run_;
        finished_ = true;
        long values[4] = {-1, 0, 0, 0};
        ssize_t got = measurer_ > 0 ? read(report_[0], values, sizeof values) : 0;
        if (measurer_ > 0) {
            close(report_[0]);
            waitpid(measurer_, nullptr, 0);
        }
        if (got == static_cast<ssize_t>(sizeof values)) {
            run_.status = static_cast<int>(values[0]);
            run_.peak_kb = values[1];
            run_.cpu_seconds = static_cast<double>(values[2] + values[3]) / 1e6;
        }
        run_.out = text_of(out_path_);
        run_.err = text_of(err_path_);
        std::error_code ignored;
        std::filesystem::remove(out_path_, ignored);
        std::filesystem::remove(err_path_, ignored);
        return run_;
    }

private:
    std::string folder_, out_path_, err_path_;
    int report_[2] = {-1, -1};
    pid_t measurer_ = -1;
    pid_t program_ = -1;
    bool finished_ = false;
    ProgramRun run_;
};

// Runs `command` with sh in `folder` and waits for it.
inline ProgramRun run_in(const std::string& folder, const std::string& command)
{
    Started started(folder, command);
    return started.finish();
}

// Waits until `ready` holds, looking every 20 ms, at most `limit`. A wait
// for a program to get somewhere, never a measure of it.
inline bool wait_for(const std::function<bool()>& ready, std::chrono::seconds limit = std::chrono::seconds(120))
{
    auto until = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

inline std::string program()
{
    return support_data::shell_word(BROVANEL_BINARY);
}

// The bound on a program's peak resident size. Under AddressSanitizer the
// same work takes several times the memory (shadow, quarantine).
#if defined(__SANITIZE_ADDRESS__)
constexpr long peak_bound_kb = 400 * 1024;
#else
constexpr long peak_bound_kb = 100 * 1024;
#endif

}  // namespace support_run
