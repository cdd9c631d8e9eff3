/*
 * Looks at, creates, lists and unlinks paths with POSIX calls, and takes exclusive locks with
 * flock. A failing call hands back false with a reason for the caller to show. Both lock functions
 * first release what the WriteLock holds, then fill it only on success, so a failed attempt leaves
 * it empty.
 */
#include "platform/folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

PathKind path_kind(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return PathKind::missing;
    return S_ISDIR(info.st_mode) ? PathKind::folder : PathKind::other;
}

bool make_folder(const std::string& path, std::string* reason)
{
    if (mkdir(path.c_str(), 0777) == 0)
        return true;
    *reason = std::strerror(errno);
    return false;
}

bool folder_names(const std::string& folder, std::vector<std::string>* names, std::string* reason)
{
    names->clear();
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        *reason = std::strerror(errno);
        return false;
    }
    // readdir returns null both at the end and on an error; only errno, zeroed before each call,
    // tells them apart.
    errno = 0;
    while (const dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names->push_back(entry->d_name);
        errno = 0;
    }
    // Saved first, since closedir may change errno.
    int error = errno;
    closedir(dir);
    if (error != 0) {
        *reason = std::strerror(error);
        return false;
    }
    return true;
}

bool remove_name(const std::string& path, std::string* reason)
{
    if (unlink(path.c_str()) == 0)
        return true;
    *reason = std::strerror(errno);
    return false;
}

namespace {

// flock on `fd`, without waiting.
bool try_lock(int fd, bool* busy, std::string* reason)
{
    // LOCK_NB makes a held lock fail with EWOULDBLOCK, which sets *busy; a signal only repeats the
    // call.
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        *busy = errno == EWOULDBLOCK;
        *reason = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

bool lock_folder(const std::string& folder, WriteLock* lock, bool* busy, std::string* reason)
{
    release_lock(lock);
    *busy = false;
    // The lock lives as long as this open descriptor, so close-on-exec keeps an executed child
    // from holding it on.
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *reason = std::strerror(errno);
        return false;
    }
    if (!try_lock(fd, busy, reason)) {
        close(fd);
        return false;
    }
    lock->fd = fd;
    return true;
}

bool lock_file(const std::string& file, WriteLock* lock, bool* busy, std::string* reason)
{
    release_lock(lock);
    *busy = false;
    // The holder removes the file as it lets go, so the file locked may no
    // longer be the one of that name: then the new one is locked instead.
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fd = open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            *reason = errno == ELOOP ? "it is a symbolic link, and a lock is never taken through one"
                                     : std::strerror(errno);
            return false;
        }
        struct stat held, named;
        // Checked on the descriptor, not the name, so it describes the very file that gets locked.
        if (fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            *reason = "it is not a regular file";
            close(fd);
            return false;
        }
        if (!try_lock(fd, busy, reason)) {
            close(fd);
            return false;
        }
        // Device and inode must both match: if the old holder unlinked the file between our open
        // and our flock, we hold a nameless file while another process can lock a new one.
        if (stat(file.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
            lock->fd = fd;
            lock->file = file;
            return true;
        }
        close(fd);
    }
    *busy = true;
    *reason = "it keeps being replaced";
    return false;
}

void release_lock(WriteLock* lock)
{
    if (lock->fd < 0)
        return;
    // Unlinked while still locked; after the close, the name could already be another process's
    // lock.
    if (!lock->file.empty())
        unlink(lock->file.c_str());
    close(lock->fd);
    lock->fd = -1;
    lock->file.clear();
}
