/*
 * Cuts the last path component off the executable's link target: /opt/show/bin gives /opt/show,
 * and /bin gives /.
 */
#include "platform/program_folder.h"

#include <unistd.h>

#include <climits>

std::string program_folder()
{
    char path[PATH_MAX + 1];
    ssize_t length = readlink("/proc/self/exe", path, PATH_MAX);
    if (length <= 0)
        return "";
    // readlink writes no terminating zero, hence the explicit length.
    std::string exe(path, static_cast<size_t>(length));
    size_t slash = exe.rfind('/');
    if (slash == std::string::npos)
        return "";
    return slash == 0 ? "/" : exe.substr(0, slash);
}
