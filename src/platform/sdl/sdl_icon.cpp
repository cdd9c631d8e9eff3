// The window's icon, decoded from the PNG built into the program.
#include <png.h>

#include "platform/window_icon.h"

bool window_icon_rgba(std::vector<uint8_t>* rgba, int* size)
{
    if (window_icon_png_size == 0)
        return false;
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, window_icon_png, window_icon_png_size))
        return false;
    // Set before PNG_IMAGE_SIZE below, which counts bytes by the format: as RGBA, a 64 x 64 icon
    // needs 64 * 64 * 4 = 16384.
    image.format = PNG_FORMAT_RGBA;
    // The one *size stands for both sides, so only a square of 1 to 512 pixels passes; *rgba is
    // still untouched here.
    if (image.width != image.height || image.width == 0 || image.width > 512) {
        png_image_free(&image);
        return false;
    }
    rgba->assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, rgba->data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    *size = static_cast<int>(image.width);
    return true;
}
