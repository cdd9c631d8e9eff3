/*
 * Opens regular files under a size limit and reads them whole into memory. open_regular_file
 * checks one descriptor, its kind before its size, and closes it on each refusal. read_file_bytes
 * builds on that, applies the limit again as it reads, and leaves `bytes` empty whenever it
 * returns false.
 */
#include "platform/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

const char* not_regular_reason(mode_t mode)
{
    if (S_ISDIR(mode))
        return "it is a folder";
    if (S_ISFIFO(mode))
        return "it is a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "it is a device";
    return "it is not a regular file";
}

std::string too_large(uint64_t size, uint64_t max_bytes)
{
    return "it is too large (" + std::to_string(size) + " bytes; at most " + std::to_string(max_bytes) + ")";
}

}  // namespace

FILE* open_regular_file(const std::string& path, uint64_t max_bytes, std::string* error)
{
    // O_NONBLOCK: opening a FIFO with no writer would otherwise wait for
    // one. The file is looked at through the descriptor, so what is read is
    // what was checked, whatever the name points at by then.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *error = errno == ELOOP ? "it is a symbolic link that loops (too many levels of symbolic links)"
                                : std::strerror(errno);
        return nullptr;
    }
    struct stat info;
    if (fstat(fd, &info) != 0) {
        *error = std::strerror(errno);
        close(fd);
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        *error = not_regular_reason(info.st_mode);
        close(fd);
        return nullptr;
    }
    if (static_cast<uint64_t>(info.st_size) > max_bytes) {
        *error = too_large(static_cast<uint64_t>(info.st_size), max_bytes);
        close(fd);
        return nullptr;
    }
    // Non-blocking mode was wanted only for the open, so it is cleared before the stream takes
    // over.
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // On success the stream owns the descriptor and fclose closes both; on failure it is still
    // ours to close.
    FILE* file = fdopen(fd, "rb");
    if (!file) {
        *error = std::strerror(errno);
        close(fd);
    }
    return file;
}

bool read_file_bytes(const std::string& path, uint64_t max_bytes, std::vector<uint8_t>* bytes,
                     std::string* error)
{
    bytes->clear();
    FILE* file = open_regular_file(path, max_bytes, error);
    if (!file)
        return false;
    uint8_t buffer[65536];
    size_t n = 0;
    bool too_big = false;
    // The room left is found by subtraction, which cannot wrap since `bytes` never exceeds
    // max_bytes. With a limit of 100,000, a first block of 65,536 leaves 34,464: a second block of
    // that size fits, one byte more stops the read.
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        // The size was checked at open, but a file can grow meanwhile.
        if (n > max_bytes - bytes->size()) {
            too_big = true;
            break;
        }
        bytes->insert(bytes->end(), buffer, buffer + n);
    }
    // fread returns 0 both at the end and on an error; only the stream can tell them apart, so it
    // is asked before fclose.
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (too_big) {
        bytes->clear();
        *error = "it grew past " + std::to_string(max_bytes) + " bytes while being read";
        return false;
    }
    if (failed) {
        bytes->clear();
        *error = "read error";
        return false;
    }
    return true;
}
