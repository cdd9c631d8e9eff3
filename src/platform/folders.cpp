/*
 * Tells what a path names and creates single folders. A stat that fails for whatever cause, not
 * only absence, counts as missing.
 */
#include "platform/folders.h"

#include <sys/stat.h>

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
