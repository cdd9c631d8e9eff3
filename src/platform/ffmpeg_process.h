// Running ffmpeg for a capture: an argument vector (no shell), file names
// given as files and never as URLs or options, and its standard error read
// through a pipe into memory, so that its reasons reach our messages even
// when the disk it would log to is full.
#pragma once

#include <sys/types.h>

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
// input is a pipe that ffmpeg_input gives; otherwise /dev/null. None when
// it cannot be started.
FfmpegHandle ffmpeg_start(const std::vector<std::string>& args, bool feed);

// The write end of its standard input (-1 without feed, or once closed).
int ffmpeg_input(const FfmpegProcess& process);

// Closes its input, waits for it to end and for its error output to be
// read. True when it exited with status 0. Harmless when called again.
bool ffmpeg_finish(FfmpegProcess& process);

// What it wrote on its standard error so far (the last 64 KiB at most).
std::string ffmpeg_said(FfmpegProcess& process);

// `path` as an argument ffmpeg reads as a file of that name whatever it
// holds ("x:y.mp4", "pipe:1.mp4", "-dash.mp4"): "file:" and the absolute
// path.
std::string ffmpeg_file_argument(const std::string& path);

// The last `count` non-empty lines of `text`, joined by "; ".
std::string last_lines(const std::string& text, int count);
