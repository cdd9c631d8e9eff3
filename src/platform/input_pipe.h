// A pipe into a child's second input (an encoder reading its sound beside
// the frames on its standard input): both ends close-on-exec, so that only
// the child the read end is passed to (ffmpeg_start's `pass`) holds it.
#pragma once

#include <cstddef>
#include <cstdint>

struct InputPipe {
    int read_fd = -1;
    int write_fd = -1;
};

// Opens the pipe with room for about `room` bytes where the system allows
// it. False when no pipe can be had.
bool input_pipe_open(InputPipe* pipe, size_t room);
// Writes all of `data` to the write end, going on after signals; false
// when the reader has gone (a broken pipe is an error, never a signal).
bool input_pipe_write(int fd, const void* data, size_t size);
// The bytes the pipe behind the write end `fd` holds at most (0 when
// unknown).
size_t input_pipe_room(int fd);
// As input_pipe_write, but where the system allows it the pipe takes the
// pages of `data` themselves instead of a copy (vmsplice): they must stay
// as they are until the reader has read them, which is sure once more
// bytes than input_pipe_room have been written after them.
bool input_pipe_give(int fd, const void* data, size_t size);
// Closes one end (-1 afterwards); harmless when closed.
void input_pipe_close(int* fd);
