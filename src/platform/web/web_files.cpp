// Files in the browser build. A screenshot is handed to the browser as a
// download (brovanel-NNNN.png, numbered within the page's visit; the
// browser renames one that would overwrite a file). PNG files of digests
// are left to the desktop program: writing one fails.
#include <emscripten.h>

#include <cstdio>
#include <string>

#include "platform/png_file.h"
#include "platform/screenshot_file.h"

bool write_rgb_png(const std::string&, const uint8_t*, int, int, PngCompression, std::string* reason)
{
    if (reason)
        *reason = "the page writes no PNG files";
    return false;
}

bool write_rgb_png_to(FILE*, const uint8_t*, int, int, PngCompression)
{
    return false;
}

namespace {

// clang-format off
// The picture (width x height RGB) as a PNG download named `name`; false
// when the page cannot make one.
EM_JS(int, page_download_png, (const uint8_t* rgb, int width, int height, const char* name), {
    var canvas = document.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
    var context = canvas.getContext("2d");
    if (!context || !canvas.toBlob)
        return 0;
    var picture = context.createImageData(width, height);
    var pixels = picture.data;
    for (var i = 0, n = width * height; i < n; ++i) {
        pixels[4 * i] = HEAPU8[rgb + 3 * i];
        pixels[4 * i + 1] = HEAPU8[rgb + 3 * i + 1];
        pixels[4 * i + 2] = HEAPU8[rgb + 3 * i + 2];
        pixels[4 * i + 3] = 255;
    }
    context.putImageData(picture, 0, 0);
    var file = UTF8ToString(name);
    console.log("brovanel-page: screenshot " + file + " of the frame shown at show time " + Module["brovanelShownMs"] +
                " ms");
    canvas.toBlob(function(blob) {
        if (!blob) {
            console.log("brovanel-page: the screenshot " + file + " could not be made");
            return;
        }
        var link = document.createElement("a");
        link.href = URL.createObjectURL(blob);
        link.download = file;
        document.body.appendChild(link);
        link.click();
        link.remove();
        setTimeout(function() { URL.revokeObjectURL(link.href); }, 60000);
    }, "image/png");
    return 1;
});
// clang-format on

int screenshots_taken = 0;

}  // namespace

bool write_screenshot_png(const std::string&, const uint8_t* rgb, int width, int height, std::string* path,
                          std::string* error)
{
    char name[32];
    std::snprintf(name, sizeof name, "brovanel-%04d.png", screenshots_taken + 1);
    if (!page_download_png(rgb, width, height, name)) {
        *error = "this browser cannot make a PNG of the picture";
        return false;
    }
    ++screenshots_taken;
    *path = std::string(name) + " (a download)";
    return true;
}
