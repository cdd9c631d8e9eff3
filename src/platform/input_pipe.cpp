/*
 * Makes a close-on-exec pipe and pushes whole buffers into it, by copying or by lending pages with
 * vmsplice. Both writers loop over partial writes and ignore SIGPIPE for the whole process, so a
 * vanished reader shows up as a false return.
 */
#include "platform/input_pipe.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

bool input_pipe_open(InputPipe* p, size_t room)
{
    int fds[2] = {-1, -1};
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    p->read_fd = fds[0];
    p->write_fd = fds[1];
    // The result is ignored: if the system refuses this size, the pipe keeps its default one,
    // which input_pipe_room reports.
    fcntl(p->write_fd, F_SETPIPE_SZ, static_cast<int>(room));
    return true;
}

bool input_pipe_write(int fd, const void* data, size_t size)
{
    signal(SIGPIPE, SIG_IGN);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

size_t input_pipe_room(int fd)
{
    int room = fcntl(fd, F_GETPIPE_SZ);
    return room > 0 ? static_cast<size_t>(room) : 0;
}

bool input_pipe_give(int fd, const void* data, size_t size)
{
    signal(SIGPIPE, SIG_IGN);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        iovec piece = {const_cast<uint8_t*>(bytes), size};
        ssize_t n = vmsplice(fd, &piece, 1, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // Where vmsplice is not supported, the bytes not yet given are copied instead.
        if (n < 0 && (errno == EINVAL || errno == ENOSYS))
            return input_pipe_write(fd, bytes, size);
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void input_pipe_close(int* fd)
{
    if (*fd >= 0)
        close(*fd);
    *fd = -1;
}
