/*
 * Output goes to a temporary file beside its target and takes the target's name by rename only
 * once writing has succeeded. Bytes held in memory go through write_whole_file in one call, while
 * gradual output pairs open_output_file with either finish_output_file or abandon_output_file.
 * PrivateFile carries the state between steps: a descriptor of -1 means nothing to close, an empty
 * name nothing to unlink, and discard_private_file relies on both. The path helpers at the end
 * stand apart and compare names without writing.
 */
#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// The permissions fopen would give a new file. Read once, before main, so
// that no thread ever sees the umask changed for the moment it is read.
const mode_t new_file_mode = [] {
    // umask can be read only by setting it, hence the second call to put it back. With a umask of
    // 022 the result is 0644.
    mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}();

constexpr const char* private_suffix = ".part";

std::string system_reason(int error)
{
    return error != 0 ? std::strerror(error) : "write error";
}

bool write_all(int fd, const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    // A write may take fewer bytes than asked, so the loop moves on by what was taken. A size of 0
    // succeeds at once and leaves the file empty.
    while (size > 0) {
        ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A return of 0 sets no errno, so EIO is supplied for the callers that read it.
            if (n == 0)
                errno = EIO;
            return false;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool make_private_file(const std::string& target, PrivateFile* file, std::string* reason)
{
    discard_private_file(file);
    // mkostemps makes the file with O_CREAT | O_EXCL and mode 0600 under a
    // name of its own choosing; a link of that name counts as a file that
    // is there, and another name is tried.
    std::string name = target + ".XXXXXX" + private_suffix;
    // The six X's are replaced inside `name` itself, and the suffix length tells mkostemps where
    // they end.
    int fd = mkostemps(name.data(), static_cast<int>(std::strlen(private_suffix)), O_CLOEXEC);
    if (fd < 0) {
        *reason = system_reason(errno);
        return false;
    }
    file->fd = fd;
    file->name = name;
    return true;
}

bool publish_private_file(PrivateFile* file, const std::string& target, std::string* reason)
{
    if (file->fd < 0 || file->name.empty()) {
        *reason = std::strerror(EBADF);
        return false;
    }
    // The mode changes before the rename, so the target's name never shows a file still at 0600.
    if (fchmod(file->fd, new_file_mode) != 0 || std::rename(file->name.c_str(), target.c_str()) != 0) {
        *reason = system_reason(errno);
        return false;
    }
    // With the name gone, a later discard_private_file closes the descriptor but unlinks nothing.
    file->name.clear();
    return true;
}

void discard_private_file(PrivateFile* file)
{
    if (file->fd >= 0)
        close(file->fd);
    file->fd = -1;
    if (!file->name.empty())
        unlink(file->name.c_str());
    file->name.clear();
}

bool write_whole_file(const std::string& target, const void* data, size_t size, std::string* reason)
{
    PrivateFile file;
    if (!make_private_file(target, &file, reason))
        return false;
    bool ok = write_all(file.fd, data, size) && fchmod(file.fd, new_file_mode) == 0;
    // Saved now because the close below may overwrite errno; the first failure is the one
    // reported.
    int error = ok ? 0 : errno;
    // A full disk may show only when the file is closed (NFS, quotas).
    if (close(file.fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    // The descriptor is given up even when close fails, so the discard below cannot close a number
    // that was since reused.
    file.fd = -1;
    if (ok && std::rename(file.name.c_str(), target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (ok) {
        file.name.clear();
        return true;
    }
    *reason = system_reason(error);
    discard_private_file(&file);
    return false;
}

bool open_output_file(const std::string& target, OutputFile* out, std::string* reason)
{
    abandon_output_file(out);
    out->target = target;
    struct stat info;
    // stat follows links, so a link to a device is written in place too. When it fails, as for a
    // new name, the private file is tried.
    if (stat(target.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            *reason = "it is a folder";
            return false;
        }
        if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode)) {
            int fd = open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
            out->stream = fd >= 0 ? fdopen(fd, "w") : nullptr;
            if (!out->stream) {
                *reason = system_reason(errno);
                if (fd >= 0)
                    close(fd);
                return false;
            }
            return true;
        }
    }
    if (!make_private_file(target, &out->file, reason))
        return false;
    // The stream now owns the descriptor; file.fd is only a copy and must not be closed by itself.
    out->stream = fdopen(out->file.fd, "w");
    if (!out->stream) {
        *reason = system_reason(errno);
        discard_private_file(&out->file);
        return false;
    }
    return true;
}

bool finish_output_file(OutputFile* out, std::string* reason)
{
    if (!out->stream) {
        *reason = std::strerror(EBADF);
        return false;
    }
    // Cleared so that an old error is not blamed. If ferror reports an earlier failed write while
    // errno stays 0, the reason becomes "write error".
    errno = 0;
    bool ok = std::fflush(out->stream) == 0 && std::ferror(out->stream) == 0;
    int error = errno;
    bool private_file = !out->file.name.empty();
    if (ok && private_file && fchmod(fileno(out->stream), new_file_mode) != 0) {
        ok = false;
        error = errno;
    }
    errno = 0;
    if (std::fclose(out->stream) != 0 && ok) {
        ok = false;
        error = errno;
    }
    out->stream = nullptr;
    out->file.fd = -1;  // closed with the stream
    // Renamed only after fclose, whose own failure must still keep the old target in place.
    if (ok && private_file && std::rename(out->file.name.c_str(), out->target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (ok) {
        out->file.name.clear();
        return true;
    }
    *reason = system_reason(error);
    discard_private_file(&out->file);
    return false;
}

void abandon_output_file(OutputFile* out)
{
    if (out->stream)
        std::fclose(out->stream);
    out->stream = nullptr;
    // fclose has closed this descriptor already, so the discard is left only the name to remove.
    out->file.fd = -1;
    discard_private_file(&out->file);
}

std::string resolved_path(const std::string& path)
{
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error)
        return path;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
    return error ? absolute.lexically_normal().string() : resolved.string();
}

bool same_file(const std::string& a, const std::string& b)
{
    struct stat first, second;
    // Two hard links to one file match here though their paths differ.
    if (stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    return resolved_path(a) == resolved_path(b);
}
