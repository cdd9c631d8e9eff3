#include "platform/screenshot_file.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The number tried first next time: names below it were found taken.
unsigned next_number = 1;
std::string next_folder;

bool write_png_to(FILE* out, const uint8_t* rgb, int width, int height)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<uint8_t*>(rgb + static_cast<size_t>(y) * width * 3));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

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
        next_number = n + 1;
        FILE* out = fdopen(fd, "wb");
        if (!out) {
            *error = "cannot write " + candidate + ": " + std::strerror(errno);
            close(fd);
            std::remove(candidate.c_str());
            return false;
        }
        bool written = write_png_to(out, rgb, width, height);
        if (std::fclose(out) != 0 || !written) {
            *error = "cannot write " + candidate;
            std::remove(candidate.c_str());
            return false;
        }
        *path = candidate;
        return true;
    }
    *error = "no free screenshot name left in " + base;
    return false;
}
