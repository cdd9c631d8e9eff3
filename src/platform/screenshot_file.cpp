/*
 * Saves a picture under the first free number, counting on from where the last search in that
 * folder stopped, by creating the file exclusively and writing through a stream on that same
 * descriptor.
 */
#include "platform/screenshot_file.h"

#include "platform/png_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The number tried first next time: names below it were found taken.
unsigned next_number = 1;
// Starts empty, which base never is, so the first call sets both variables.
std::string next_folder;

}  // namespace

bool write_screenshot_png(const std::string& folder, const uint8_t* rgb, int width, int height,
                          std::string* path, std::string* error)
{
    std::string base = folder.empty() ? "." : folder;
    if (base != next_folder) {
        next_folder = base;
        next_number = 1;
    }
    for (unsigned n = next_number; n < 1000000; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "/brovanel-%04u.png", n);
        std::string candidate = base + name;
        int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            *error = "cannot write " + candidate + ": " + std::strerror(errno);
            return false;
        }
        // Moves on even if the write below fails: with 0001 and 0002 taken, this shot gets 0003
        // and the next search starts at 4.
        next_number = n + 1;
        FILE* out = fdopen(fd, "wb");
        if (!out) {
            *error = "cannot write " + candidate + ": " + std::strerror(errno);
            // No stream took over the descriptor, so it is closed here; further down fclose does
            // it.
            close(fd);
            std::remove(candidate.c_str());
            return false;
        }
        // The PNG goes out in one write; a failed one leaves errno saying
        // why (a full disk), unless the close is what fails.
        errno = 0;
        bool written = write_rgb_png_to(out, rgb, width, height) && std::fflush(out) == 0 && std::ferror(out) == 0;
        int why = errno;
        // Runs after a failed write too, but then the earlier errno is kept as the reason.
        if (std::fclose(out) != 0 && written) {
            written = false;
            why = errno;
        }
        if (!written) {
            *error = "cannot write " + candidate + ": " + (why != 0 ? std::strerror(why) : "write error");
            std::remove(candidate.c_str());
            return false;
        }
        *path = candidate;
        return true;
    }
    *error = "no free screenshot name left in " + base;
    return false;
}
