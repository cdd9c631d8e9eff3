// Running a built program through sh as a user does, with what it cost:
// its own CPU time and peak resident size as the system counts them (never
// the wall clock), optionally under resource limits.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "support_data.h"

namespace support_measured {

struct ProgramRun {
    int status = -1;         // the exit status, or -1 when a signal ended it
    std::string out;         // standard output
    std::string err;         // standard error
    double cpu_seconds = 0;  // user and system time of the program
    long peak_kb = 0;        // its largest resident size
};

// Limits the program runs under; RLIM_INFINITY for none.
struct Limits {
    rlim_t file_bytes = RLIM_INFINITY;     // RLIMIT_FSIZE: a larger write fails with EFBIG (SIGXFSZ ignored)
    rlim_t address_bytes = RLIM_INFINITY;  // RLIMIT_AS
};

inline std::string text_of(const std::string& path)
{
    std::vector<uint8_t> bytes = support_data::read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

// Runs `command` with sh in `folder`. An intermediate process waits for it
// and reads the resources its children used, so that nothing else the test
// program ran is counted.
inline ProgramRun run_measured(const std::string& folder, const std::string& command, const Limits& limits = {})
{
    using support_data::shell_word;
    std::string out_path = folder + "/.run-out", err_path = folder + "/.run-err";
    std::string line = "cd " + shell_word(folder) + " && " + command + " >" + shell_word(out_path) + " 2>" +
                       shell_word(err_path);
    int report[2];
    ProgramRun run;
    if (pipe(report) != 0)
        return run;
    pid_t measurer = fork();
    if (measurer == 0) {
        close(report[0]);
        pid_t child = fork();
        if (child == 0) {
            if (limits.file_bytes != RLIM_INFINITY) {
                std::signal(SIGXFSZ, SIG_IGN);
                struct rlimit file {limits.file_bytes, limits.file_bytes};
                setrlimit(RLIMIT_FSIZE, &file);
            }
            if (limits.address_bytes != RLIM_INFINITY) {
                struct rlimit address {limits.address_bytes, limits.address_bytes};
                setrlimit(RLIMIT_AS, &address);
            }
            execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int raw = 0;
        waitpid(child, &raw, 0);
        struct rusage usage {};
        getrusage(RUSAGE_CHILDREN, &usage);
        long values[4] = {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, usage.ru_maxrss,
                          usage.ru_utime.tv_sec * 1000000 + usage.ru_utime.tv_usec,
                          usage.ru_stime.tv_sec * 1000000 + usage.ru_stime.tv_usec};
        ssize_t ignored = write(report[1], values, sizeof values);
        (void)ignored;
        _exit(0);
    }
    close(report[1]);
    long values[4] = {-1, 0, 0, 0};
    ssize_t got = read(report[0], values, sizeof values);
    close(report[0]);
    waitpid(measurer, nullptr, 0);
    if (got == static_cast<ssize_t>(sizeof values)) {
        run.status = static_cast<int>(values[0]);
        run.peak_kb = values[1];
        run.cpu_seconds = static_cast<double>(values[2] + values[3]) / 1e6;
    }
    run.out = text_of(out_path);
    run.err = text_of(err_path);
    std::filesystem::remove(out_path);
    std::filesystem::remove(err_path);
    return run;
}

}  // namespace support_measured
