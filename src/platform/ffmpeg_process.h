// Running ffmpeg for a capture: an argument vector (no shell), file names
// given as files and never as URLs or options, and its standard error read
// through a pipe into memory, so that its reasons reach our messages even
// when the disk it would log to is full.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include <memory>
#include <string>
#include <vector>

struct FfmpegProcess;
// Finishes the process (as ffmpeg_finish) before letting it go.
struct FfmpegProcessDeleter {
    void operator()(FfmpegProcess* process) const;
};
using FfmpegHandle = std::unique_ptr<FfmpegProcess, FfmpegProcessDeleter>;

// Starts ffmpeg with `args` (args[0] is "ffmpeg"). With feed, its standard
// input is a pipe that ffmpeg_input gives; otherwise /dev/null. The file
// descriptors in `pass` stay open in it (for ffmpeg_fd_argument); no
// other of ours does. None when it cannot be started.
FfmpegHandle ffmpeg_start(const std::vector<std::string>& args, bool feed, const std::vector<int>& pass = {});

// The write end of its standard input (-1 without feed, or once closed).
int ffmpeg_input(const FfmpegProcess& process);

// Writes all of `data` to its standard input, going on after signals.
// False when ffmpeg no longer takes it (it ended or failed): a broken pipe
// is an error here, never the end of the show.
bool ffmpeg_write(FfmpegProcess& process, const uint8_t* data, size_t size);

// Asks for `bytes` of room in the pipe to its standard input; where the
// system allows less, the pipe keeps its default size.
void ffmpeg_set_input_room(FfmpegProcess& process, size_t bytes);

// Whether an executable ffmpeg is on PATH.
bool ffmpeg_on_path();

// Closes its input, waits for it to end and for its error output to be
// read. True when it exited with status 0. Harmless when called again.
bool ffmpeg_finish(FfmpegProcess& process);

// What it wrote on its standard error so far (the last 64 KiB at most).
std::string ffmpeg_said(FfmpegProcess& process);

// `path` as an argument ffmpeg reads as a file of that name whatever it
// holds ("x:y.mp4", "pipe:1.mp4", "-dash.mp4"): "file:" and the absolute
// path.
std::string ffmpeg_file_argument(const std::string& path);

// The file open on `fd` (passed to ffmpeg_start), for ffmpeg to open as a
// file: "file:/proc/self/fd/N", the very file whatever is named `path` by
// then (a link put in its place is never written through); where the
// system has no /proc, ffmpeg_file_argument(path).
std::string ffmpeg_fd_argument(int fd, const std::string& path);

// The last `count` non-empty lines of `text`, joined by "; ".
std::string last_lines(const std::string& text, int count);
