#include "capture/png_frames.h"

#include <cstring>

#include "capture/capture.h"
#include "platform/indexed_frame.h"

namespace {

// The picture presentation laid out last, at the display's size.
struct Layout {
    std::shared_ptr<PngFrame> frame;  // indices; rows outside the picture filled once sealed
    int top = 0;                      // the display rows the picture covers
    int rows = 0;
    uint8_t colours[256 * 4] = {};    // colour i as a back-buffer pixel
    // Sealed once it has matched the back buffer: its frame may then be
    // queued, and never changes again.
    bool sealed = false;
    int border_index = -1;  // the index of the rows outside the picture, once known
};

struct Frames {
    Layout layout;
    std::shared_ptr<const PngFrame> shown;
};

Frames frames;

void listen(const IndexedFrame* laid)
{
    frames.layout = Layout();
    if (!laid || laid->width <= 0 || laid->height <= 0 || laid->scale < 1 ||
        laid->width * laid->scale != laid->display_width || laid->top < 0 ||
        laid->top + laid->height * laid->scale > laid->display_height)
        return;
    Layout& layout = frames.layout;
    layout.frame = png_queue_new_frame();
    PngFrame& frame = *layout.frame;
    frame.width = laid->display_width;
    frame.height = laid->display_height;
    frame.colours = 256;
    frame.pixels.resize(static_cast<size_t>(frame.width) * frame.height);
    layout.top = laid->top;
    layout.rows = laid->height * laid->scale;
    std::memcpy(layout.colours, laid->colours, sizeof layout.colours);
    size_t width = static_cast<size_t>(frame.width);
    uint8_t* out = frame.pixels.data() + static_cast<size_t>(laid->top) * width;
    if (laid->scale == 1) {
        std::memcpy(out, laid->pixels, static_cast<size_t>(laid->width) * laid->height);
        return;
    }
    for (int y = 0; y < laid->height; ++y) {
        const uint8_t* in = laid->pixels + static_cast<size_t>(y) * laid->width;
        uint8_t* first = out + static_cast<size_t>(y) * laid->scale * width;
        for (int x = 0; x < laid->width; ++x)
            std::memset(first + static_cast<size_t>(x) * laid->scale, in[x], static_cast<size_t>(laid->scale));
        for (int copy = 1; copy < laid->scale; ++copy)
            std::memcpy(first + copy * width, first, width);
    }
}

template <int bytes>
uint32_t pixel_at(const uint8_t* p)
{
    uint32_t v = 0;
    std::memcpy(&v, p, bytes);
    return v;
}

// Whether `width` pixels of `bytes` bytes at `row` are lut[index[x]].
template <int bytes>
bool row_shows(const uint8_t* row, const uint8_t* index, const uint32_t* lut, size_t width)
{
    uint32_t differ = 0;
    for (size_t x = 0; x < width; ++x)
        differ |= pixel_at<bytes>(row + bytes * x) ^ lut[index[x]];
    return differ == 0;
}

// Whether each pixel of rows [from, to) of the back buffer is the colour
// of its index.
template <int bytes>
bool rows_match(const Layout& layout, const uint8_t* pixels, int pitch, int from, int to)
{
    uint32_t lut[256];
    for (int i = 0; i < 256; ++i)
        lut[i] = pixel_at<bytes>(layout.colours + bytes * i);
    const PngFrame& frame = *layout.frame;
    size_t width = static_cast<size_t>(frame.width);
    for (int y = from; y < to; ++y) {
        if (!row_shows<bytes>(pixels + static_cast<size_t>(y) * pitch, frame.pixels.data() + y * width, lut, width))
            return false;
    }
    return true;
}

bool picture_matches(const Layout& layout, const uint8_t* pixels, int pitch, int bytes)
{
    int from = layout.top, to = layout.top + layout.rows;
    switch (bytes) {
    case 4: return rows_match<4>(layout, pixels, pitch, from, to);
    case 3: return rows_match<3>(layout, pixels, pitch, from, to);
    case 2: return rows_match<2>(layout, pixels, pitch, from, to);
    }
    return false;
}

// Whether the display rows outside the picture are all one pixel; *pixel
// is that pixel (true when there are no such rows).
bool border_of(const Layout& layout, const uint8_t* pixels, int pitch, int bytes, const uint8_t** pixel)
{
    const PngFrame& frame = *layout.frame;
    *pixel = nullptr;
    size_t row_bytes = static_cast<size_t>(frame.width) * bytes;
    for (int y = 0; y < frame.height; ++y) {
        if (y >= layout.top && y < layout.top + layout.rows)
            continue;
        const uint8_t* row = pixels + static_cast<size_t>(y) * pitch;
        if (!*pixel)
            *pixel = row;
        for (size_t at = 0; at < row_bytes; at += bytes)
            if (std::memcmp(row + at, *pixel, bytes) != 0)
                return false;
    }
    return true;
}

// The index that shows `pixel` in the rows outside the picture: a colour
// of the table that is that pixel, or else one that the picture does not
// use, given that colour. -1 when every index is used by other colours.
int border_index_for(Layout& layout, const uint8_t* pixel, int bytes)
{
    for (int i = 0; i < 256; ++i)
        if (std::memcmp(layout.colours + bytes * i, pixel, bytes) == 0)
            return i;
    bool used[256] = {};
    const PngFrame& frame = *layout.frame;
    size_t width = static_cast<size_t>(frame.width);
    const uint8_t* picture = frame.pixels.data() + static_cast<size_t>(layout.top) * width;
    for (size_t i = 0; i < width * layout.rows; ++i)
        used[picture[i]] = true;
    for (int i = 0; i < 256; ++i) {
        if (!used[i]) {
            std::memcpy(layout.colours + bytes * i, pixel, bytes);
            return i;
        }
    }
    return -1;
}

// Whether the back buffer shows the layout, every pixel; the first time
// it does, the layout's frame is finished (the rows outside the picture,
// the palette) and sealed.
bool layout_shown(Layout& layout, const uint8_t* pixels, int pitch, const PixelFormatInfo& format, int width,
                  int height)
{
    int bytes = format.bits / 8;
    if (!layout.frame || layout.frame->width != width || layout.frame->height != height || bytes < 2 ||
        bytes > 4 || !picture_matches(layout, pixels, pitch, bytes))
        return false;
    const uint8_t* border = nullptr;
    if (!border_of(layout, pixels, pitch, bytes, &border))
        return false;
    if (layout.sealed)
        return !border || std::memcmp(layout.colours + bytes * layout.border_index, border, bytes) == 0;
    PngFrame& frame = *layout.frame;
    if (border) {
        layout.border_index = border_index_for(layout, border, bytes);
        if (layout.border_index < 0)
            return false;
        size_t width_bytes = static_cast<size_t>(width);
        std::memset(frame.pixels.data(), layout.border_index, width_bytes * layout.top);
        size_t below = static_cast<size_t>(layout.top + layout.rows);
        std::memset(frame.pixels.data() + below * width_bytes, layout.border_index,
                    width_bytes * (static_cast<size_t>(height) - below));
    }
    // The colours decoded as the back buffer's pixels are.
    decode_row_to_rgb(layout.colours, format, 256, frame.palette);
    layout.sealed = true;
    return true;
}

std::shared_ptr<PngFrame> rgb_frame(const uint8_t* pixels, int pitch, const PixelFormatInfo& format, int width,
                                    int height)
{
    std::shared_ptr<PngFrame> frame = png_queue_new_frame();
    frame->width = width;
    frame->height = height;
    frame->colours = 0;
    frame->pixels.resize(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        decode_row_to_rgb(pixels + static_cast<size_t>(y) * pitch, format, width,
                          frame->pixels.data() + static_cast<size_t>(y) * width * 3);
    return frame;
}

}  // namespace

void png_frames_start()
{
    frames = Frames();
    set_indexed_frame_listener(listen);
}

void png_frames_stop()
{
    set_indexed_frame_listener(nullptr);
    frames = Frames();
}

void png_frames_update(const uint8_t* pixels, int pitch, const PixelFormatInfo& format, int width, int height)
{
    std::shared_ptr<const PngFrame> now;
    if (layout_shown(frames.layout, pixels, pitch, format, width, height))
        now = frames.layout.frame;
    else
        now = rgb_frame(pixels, pitch, format, width, height);
    if (!frames.shown || !same_png_frame(*now, *frames.shown))
        frames.shown = std::move(now);
}

std::shared_ptr<const PngFrame> png_frames_shown(int width, int height)
{
    if (!frames.shown) {
        std::shared_ptr<PngFrame> black = png_queue_new_frame();
        black->width = width;
        black->height = height;
        black->colours = 0;
        black->pixels.assign(static_cast<size_t>(width) * height * 3, 0);
        frames.shown = std::move(black);
    }
    return frames.shown;
}
