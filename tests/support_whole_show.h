// The whole show played once per size for every test that looks at it: the
// built program, headless, with --verbose (the scene log) and --digest (the
// frame digests). The run is kept under the build folder, in
// whole-show/SIZE/, with a stamp naming the program and the pack it was made
// from; a test finding a stamp that matches reads the run instead of playing
// the show again. ctest plays both sizes first (the whole_show_play tests
// below), and a test run on its own plays what it needs. A lock file makes a
// second process wait for a run being played rather than play it twice.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "support_pack.h"

namespace support_whole_show {

struct ShowRun {
    int status = -1;
    std::string output;       // everything the program printed
    std::string digest_path;  // the --digest file
    std::string pack;         // the --data folder
};

inline std::string run_folder(const std::string& size)
{
    return std::string(BROVANEL_BUILD_DIR) + "/whole-show/" + size;
}

inline std::string show_command(const std::string& size, const std::string& pack, const std::string& digest)
{
    // The show lasts about four minutes; a run past seven has lost a cue.
    return std::string(BROVANEL_BINARY) + " --headless --verbose --seconds 420 --size " + size + " --data " + pack +
           " --digest " + digest;
}

// What the run depends on: the command, and the size and time of the
// program and of the pack's files.
inline std::string stamp_of(const std::string& command, const std::string& pack)
{
    std::ostringstream stamp;
    stamp << command << "\n";
    for (const std::string& path :
         {std::string(BROVANEL_BINARY), pack + "/BROVANEL.DAT", pack + "/BROVANEL.S3M"}) {
        std::error_code error;
        auto size = std::filesystem::file_size(path, error);
        auto time = std::filesystem::last_write_time(path, error);
        stamp << path << " " << (error ? 0 : size) << " " << time.time_since_epoch().count() << "\n";
    }
    return stamp.str();
}

inline std::string read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_text(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Holds an exclusive lock on a file for as long as it lives.
struct FileLock {
    int fd = -1;
    explicit FileLock(const std::string& path)
    {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0)
            ::flock(fd, LOCK_EX);
    }
    ~FileLock()
    {
        if (fd >= 0)
            ::close(fd);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
};

// The whole show at `size` ("640x480" or "320x200"): the kept run when its
// stamp matches, else a new one (kept for the next test). `fresh` drops the
// kept run first, so that the show is played again.
inline ShowRun whole_show(const std::string& size, bool fresh = false)
{
    ShowRun run;
    run.pack = support_pack::pack_folder();
    const std::string folder = run_folder(size);
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    FileLock lock(folder + ".lock");
    run.digest_path = folder + "/digest.txt";
    const std::string command = show_command(size, run.pack, run.digest_path);
    const std::string stamp = stamp_of(command, run.pack);
    if (fresh)
        std::filesystem::remove(folder + "/stamp", ignored);
    if (read_text(folder + "/stamp") == stamp) {
        run.output = read_text(folder + "/output.txt");
        std::istringstream(read_text(folder + "/status")) >> run.status;
        return run;
    }
    std::filesystem::remove(folder + "/stamp", ignored);
    std::filesystem::remove(run.digest_path, ignored);
    run.output = support_pack::run(command, &run.status);
    write_text(folder + "/output.txt", run.output);
    write_text(folder + "/status", std::to_string(run.status));
    write_text(folder + "/stamp", stamp);  // last: the run is whole
    return run;
}

}  // namespace support_whole_show
