// PNG output. libpng reports errors by longjmp, so the code between setjmp
// and the end holds no object with a destructor.
#include "png_file.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace {

// One write's inputs and its error text. The pointers are borrowed from the caller, and the
// message is a fixed array, so a longjmp skips no destructor.
struct PngJob {
    const char* path;
    int width;
    int height;
    int color_type;
    int bytes_per_pixel;
    const uint8_t* pixels;
    const uint8_t* palette_rgb;  // null for RGB
    char message[256];
};

// libpng does not allow an error handler to return. The reason is copied into the job, then
// control lands at the setjmp in write_png.
void on_png_error(png_structp png, png_const_charp text)
{
    auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
    std::snprintf(job->message, sizeof job->message, "libpng: %s", text);
    png_longjmp(png, 1);
}

// An empty handler replaces libpng's default, which prints warnings to stderr.
void on_png_warning(png_structp, png_const_charp) {}

// Returns false with job->message set.
bool write_png(PngJob* job)
{
    FILE* file = std::fopen(job->path, "wb");
    if (!file) {
        std::snprintf(job->message, sizeof job->message, "cannot create: %s", std::strerror(errno));
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, job, on_png_error, on_png_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        std::snprintf(job->message, sizeof job->message, "libpng: out of memory");
        // libpng accepts null structures here, so one exit serves both failed allocations.
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    // Reached a second time, with a nonzero result, when on_png_error jumps. png, info and file
    // are all set before this point and not changed until the write is over, so their values still
    // hold after the jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(job->width), static_cast<png_uint_32>(job->height), 8,
                 job->color_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colors[256];
    if (job->palette_rgb) {
        for (int i = 0; i < 256; ++i) {
            colors[i].red = job->palette_rgb[3 * i];
            colors[i].green = job->palette_rgb[3 * i + 1];
            colors[i].blue = job->palette_rgb[3 * i + 2];
        }
        // The palette must be set before png_write_info, which writes it ahead of the image data.
        png_set_PLTE(png, info, colors, 256);
    }
    png_write_info(png, info);
    // Rows lie without padding: 320 RGB pixels make a stride of 960 bytes.
    size_t stride = static_cast<size_t>(job->width) * static_cast<size_t>(job->bytes_per_pixel);
    for (int y = 0; y < job->height; ++y)
        png_write_row(png, job->pixels + static_cast<size_t>(y) * stride);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes the last buffered bytes, so a full disk may show up here first.
    if (std::fclose(file) != 0) {
        std::snprintf(job->message, sizeof job->message, "cannot write: %s", std::strerror(errno));
        return false;
    }
    return true;
}

// Rejects an empty image before write_png opens the path, so a file already there is left alone in
// that case.
bool run(PngJob* job, std::string* error)
{
    job->message[0] = '\0';
    if (job->width < 1 || job->height < 1) {
        *error = "a PNG needs at least one pixel";
        return false;
    }
    if (write_png(job))
        return true;
    // A failed write can leave a truncated file, which must not pass for a picture.
    std::remove(job->path);
    *error = job->message;
    return false;
}

}  // namespace

bool write_indexed_png(const std::string& path, int width, int height, const uint8_t* pixels,
                       const uint8_t* palette_rgb, std::string* error)
{
    // One byte per pixel, and write_png reads 768 bytes of palette whatever indices the picture
    // uses.
    PngJob job{path.c_str(), width, height, PNG_COLOR_TYPE_PALETTE, 1, pixels, palette_rgb, {}};
    return run(&job, error);
}

bool write_rgb_png(const std::string& path, int width, int height, const uint8_t* rgb, std::string* error)
{
    PngJob job{path.c_str(), width, height, PNG_COLOR_TYPE_RGB, 3, rgb, nullptr, {}};
    return run(&job, error);
}
