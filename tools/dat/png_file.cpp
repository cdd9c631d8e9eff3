// PNG output. libpng reports errors by longjmp, so the code between setjmp
// and the end holds no object with a destructor.
#include "png_file.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "dat_budget.h"

namespace {

struct PngJob {
    const char* path;
    int width;
    int height;
    int color_type;
    int bytes_per_pixel;
    const uint8_t* pixels;       // all rows, or null when they come from `row`
    PngRowSource row;
    void* row_context;
    const uint8_t* palette_rgb;  // null for RGB
    FILE* file;
    const char* charged_as;      // what the bytes are, for the budget's message
    char message[256];           // why it failed; empty when the row source stopped it
};

void on_png_error(png_structp png, png_const_charp text)
{
    auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
    // A reason the write function set comes first.
    if (job->message[0] == '\0')
        std::snprintf(job->message, sizeof job->message, "libpng: %s", text);
    png_longjmp(png, 1);
}

// An empty handler replaces libpng's default, which prints warnings to stderr.
void on_png_warning(png_structp, png_const_charp) {}

// Each chunk is charged to the budget before it is written; a failed write
// gives the system's reason.
void write_chunk(png_structp png, png_bytep data, size_t length)
{
    auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
    if (!charge_bytes(static_cast<int64_t>(length), job->charged_as)) {
        std::snprintf(job->message, sizeof job->message, "stopped by the run's budget of bytes");
        png_error(png, "budget");
    }
    if (std::fwrite(data, 1, length, job->file) != length) {
        std::snprintf(job->message, sizeof job->message, "cannot write: %s", std::strerror(errno));
        png_error(png, "write");
    }
}

void flush_chunks(png_structp png)
{
    auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
    std::fflush(job->file);
}

// Returns false with job->message set (empty when the row source stopped).
bool write_png(PngJob* job)
{
    job->file = std::fopen(job->path, "wb");
    if (!job->file) {
        std::snprintf(job->message, sizeof job->message, "cannot create: %s", std::strerror(errno));
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, job, on_png_error, on_png_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        std::snprintf(job->message, sizeof job->message, "libpng: out of memory");
        png_destroy_write_struct(&png, &info);
        std::fclose(job->file);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(job->file);
        return false;
    }
    png_set_write_fn(png, job, write_chunk, flush_chunks);
    // The largest size a PNG can have, not libpng's default of a million
    // rows: the caller bounds its pictures.
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_set_IHDR(png, info, static_cast<png_uint_32>(job->width), static_cast<png_uint_32>(job->height), 8,
                 job->color_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colors[256];
    if (job->palette_rgb) {
        for (int i = 0; i < 256; ++i) {
            colors[i].red = job->palette_rgb[3 * i];
            colors[i].green = job->palette_rgb[3 * i + 1];
            colors[i].blue = job->palette_rgb[3 * i + 2];
        }
        png_set_PLTE(png, info, colors, 256);
    }
    // Without trying every row filter on every row, which costs most of the
    // writing of a large sheet; flat areas compress as well without them.
    if (!job->pixels)
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    size_t stride = static_cast<size_t>(job->width) * static_cast<size_t>(job->bytes_per_pixel);
    for (int y = 0; y < job->height; ++y) {
        const uint8_t* row = job->pixels ? job->pixels + static_cast<size_t>(y) * stride
                                         : job->row(job->row_context, y);
        if (!row) {
            png_destroy_write_struct(&png, &info);
            std::fclose(job->file);
            return false;
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(job->file) != 0) {
        std::snprintf(job->message, sizeof job->message, "cannot write: %s", std::strerror(errno));
        return false;
    }
    return true;
}

bool run(PngJob* job, std::string* error)
{
    job->message[0] = '\0';
    std::string charged_as = std::string("writing more of ") + job->path;
    job->charged_as = charged_as.c_str();
    if (job->width < 1 || job->height < 1) {
        *error = "a PNG needs at least one pixel";
        return false;
    }
    if (write_png(job))
        return true;
    std::remove(job->path);
    *error = job->message;
    return false;
}

}  // namespace

bool write_indexed_png(const std::string& path, int width, int height, const uint8_t* pixels,
                       const uint8_t* palette_rgb, std::string* error)
{
    PngJob job{path.c_str(), width, height, PNG_COLOR_TYPE_PALETTE, 1, pixels, nullptr, nullptr, palette_rgb,
               nullptr, nullptr, {}};
    return run(&job, error);
}

bool write_rgb_png_rows(const std::string& path, int width, int height, PngRowSource row, void* context,
                        std::string* error)
{
    PngJob job{path.c_str(), width, height, PNG_COLOR_TYPE_RGB, 3, nullptr, row, context, nullptr, nullptr, nullptr, {}};
    return run(&job, error);
}
