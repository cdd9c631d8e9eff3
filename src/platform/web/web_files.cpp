// What the browser build leaves to the desktop program: PNG files
// (screenshots, digest pictures) and recordings of the show. Each ask
// fails with a reason; a page never records, so nothing is captured.
#include <string>

#include "platform/capture.h"
#include "platform/png_file.h"
#include "platform/screenshot_file.h"

bool write_rgb_png(const std::string&, const uint8_t*, int, int, PngCompression)
{
    return false;
}

bool write_rgb_png_to(FILE*, const uint8_t*, int, int, PngCompression)
{
    return false;
}

bool write_screenshot_png(const std::string&, const uint8_t*, int, int, std::string*, std::string* error)
{
    *error = "the page cannot save screenshots (the desktop program can)";
    return false;
}

bool capture_start(const std::string&, std::string* error)
{
    *error = "the page cannot record the show (the desktop program's --capture can)";
    return false;
}

bool capture_active()
{
    return false;
}

void capture_set_frame_rate(int)
{
}

uint64_t capture_end_time()
{
    return 0;
}

bool capture_should_stop()
{
    return false;
}

int capture_stop_signal()
{
    return 0;
}

void capture_frame(uint64_t, const uint8_t*, int, const PixelFormatInfo&, int, int)
{
}

void capture_audio(const int16_t*, size_t)
{
}

void capture_begin_at_first_frame()
{
}

bool capture_finish(std::string*)
{
    return true;
}
