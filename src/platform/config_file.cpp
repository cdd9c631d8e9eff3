/*
 * Works out where the settings file lives, reads it, replaces it, and can move it aside under a
 * spare name. The read can hand out a stamp of the device and inode the name held;
 * keep_config_file_aside takes that stamp back, so a file put there since the read stays where it
 * is. Nothing is remembered between calls, so the caller carries the path and the stamp.
 */
#include "platform/config_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/file_bytes.h"
#include "platform/output_file.h"

namespace {

constexpr uint64_t max_config_bytes = 64 * 1024;

// Makes every missing folder of `folder` (as mkdir -p), private to the user.
bool make_folders(const std::string& folder, std::string* error)
{
    // The search starts at 1 to step over a leading slash: "/home/u/.config" gives "/home",
    // "/home/u", then the whole string on the pass where no slash is left.
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        std::string part = folder.substr(0, slash);
        // EEXIST is the normal case for the upper folders; those keep the mode they have, as 0700
        // goes to new ones alone.
        if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            *error = part + ": " + std::strerror(errno);
            return false;
        }
        if (slash == std::string::npos)
            return true;
    }
}

ConfigFileStamp stamp_of(const std::string& path)
{
    ConfigFileStamp stamp;
    struct stat info;
    // lstat, not stat: a link must be stamped as itself, since a later rename moves the link and
    // not its target.
    if (lstat(path.c_str(), &info) == 0) {
        stamp.known = true;
        stamp.device = static_cast<uint64_t>(info.st_dev);
        stamp.inode = static_cast<uint64_t>(info.st_ino);
    }
    return stamp;
}

// Renames `from` to `to` unless `to` exists: a hard link, then the old
// name removed; where the file system has no hard links, a rename after
// looking (two copies of the program may then race for one name).
bool rename_without_replacing(const std::string& from, const std::string& to, bool* taken)
{
    *taken = false;
    // link fails with EEXIST when the name exists, in one step, where rename would silently
    // replace it. ENOENT from unlink counts as success, because the old name is gone as wanted.
    if (link(from.c_str(), to.c_str()) == 0)
        return unlink(from.c_str()) == 0 || errno == ENOENT;
    if (errno == EEXIST) {
        *taken = true;
        return false;
    }
    struct stat info;
    // lstat also finds a dangling link, which rename would replace.
    if (lstat(to.c_str(), &info) == 0) {
        *taken = true;
        return false;
    }
    return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

std::string config_file_path()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/')
        return std::string(xdg) + "/brovanel/brovanel.conf";
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0')
        return std::string(home) + "/.config/brovanel/brovanel.conf";
    return "";
}

bool read_config_file(const std::string& path, std::string* text, bool* exists, std::string* error,
                      ConfigFileStamp* stamp)
{
    text->clear();
    // Taken before the read: if the file is replaced in between, the stamp names the older one and
    // the newer is not moved aside.
    if (stamp)
        *stamp = stamp_of(path);
    struct stat info;
    // stat follows links, so a dangling link reads as no file. Errors other than ENOENT go on to
    // the read below with *exists true.
    if (stat(path.c_str(), &info) != 0 && errno == ENOENT) {
        *exists = false;
        return true;
    }
    *exists = true;
    std::vector<uint8_t> bytes;
    if (!read_file_bytes(path, max_config_bytes, &bytes, error))
        return false;
    text->assign(bytes.begin(), bytes.end());
    return true;
}

bool write_config_file(const std::string& path, const std::string& text, std::string* error)
{
    size_t slash = path.rfind('/');
    // Neither "name" (no slash) nor "/name" (slash at 0) has a folder to make.
    if (slash != std::string::npos && slash > 0 && !make_folders(path.substr(0, slash), error))
        return false;
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        *error = path + ": it is a folder";
        return false;
    }
    std::string reason;
    if (!write_whole_file(path, text.data(), text.size(), &reason)) {
        *error = path + ": " + reason;
        return false;
    }
    return true;
}

bool keep_config_file_aside(const std::string& path, const ConfigFileStamp& stamp, std::string* aside,
                            std::string* error)
{
    aside->clear();
    struct stat info;
    // Nothing to move is a success; the caller tells it from a move by *aside being empty.
    if (!stamp.known || lstat(path.c_str(), &info) != 0 || static_cast<uint64_t>(info.st_dev) != stamp.device ||
        static_cast<uint64_t>(info.st_ino) != stamp.inode)
        return true;
    if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
        *error = path + (S_ISDIR(info.st_mode) ? ": it is a folder" : ": it is not a regular file");
        return false;
    }
    // Only a taken name leads to the next number: with .refused-1 present and .refused-2 free, the
    // file becomes .refused-2. Another failure ends the loop at once.
    for (int n = 1; n <= 1000; ++n) {
        std::string name = path + ".refused-" + std::to_string(n);
        bool taken = false;
        if (rename_without_replacing(path, name, &taken)) {
            *aside = name;
            return true;
        }
        if (!taken) {
            *error = path + ": cannot be renamed to " + name + ": " + std::strerror(errno);
            return false;
        }
    }
    *error = path + ": " + path + ".refused-1 to .refused-1000 are all taken";
    return false;
}
