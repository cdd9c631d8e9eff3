#include "assets/icons.h"

#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "assets/pictures.h"

namespace {

// The tile behind the logo: a rounded square, deep blue at the top to
// black, as the title's night sky.
constexpr float tile_radius = 0.18f;  // of the size
// A letter alone is drawn this wide for its height.
constexpr float letter_proportion = 0.7f;

// How much of the pixel (x, y) of a size x size icon the rounded tile
// covers, from 4 x 4 samples.
float tile_cover(int x, int y, int size)
{
    const float r = tile_radius * size;
    int inside = 0;
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
            float px = x + (sx + 0.5f) / 4, py = y + (sy + 0.5f) / 4;
            float cx = std::clamp(px, r, size - r), cy = std::clamp(py, r, size - r);
            float dx = px - cx, dy = py - cy;
            inside += dx * dx + dy * dy <= r * r ? 1 : 0;
        }
    return inside / 16.0f;
}

// The logo's inked box: the pixels that are not its background.
void inked_box(const Canvas& logo, int* x0, int* y0, int* x1, int* y1)
{
    *x0 = logo.width, *y0 = logo.height, *x1 = 0, *y1 = 0;
    for (int y = 0; y < logo.height; ++y)
        for (int x = 0; x < logo.width; ++x)
            if (logo.at(x, y) != 0) {
                *x0 = std::min(*x0, x), *y0 = std::min(*y0, y);
                *x1 = std::max(*x1, x + 1), *y1 = std::max(*y1, y + 1);
            }
}

// The logo's metal: the word, the ring and its glow. Entry 1 is the dark
// rim round every part, which joins what the metal keeps apart.
bool metal(const Canvas& logo, int x, int y)
{
    return logo.at(x, y) > 1;
}

}  // namespace

// The box of the word's first letter: across the logo's middle rows the
// ring's left side comes first, then the letter, each a run of metal
// columns; the letter's rows are those next to the middle that have metal
// in its columns, up to the first row without (the word keeps clear of the
// ring above and below it, so the ring and its glow are left out).
bool first_letter_box(const Canvas& logo, int* x0, int* y0, int* x1, int* y1)
{
    int bx0, by0, bx1, by1;
    inked_box(logo, &bx0, &by0, &bx1, &by1);
    if (bx1 <= bx0)
        return false;
    const int middle = (by0 + by1) / 2, band = (by1 - by0) / 8;
    const auto column_metal = [&](int x, int top, int bottom) {
        for (int y = top; y < bottom; ++y)
            if (metal(logo, x, y))
                return true;
        return false;
    };
    int run = 0, start = 0, end = 0;
    bool in_run = false;
    for (int x = bx0; x <= bx1 && end == 0; ++x) {
        bool ink = x < bx1 && column_metal(x, middle - band, middle + band + 1);
        if (ink && !in_run && ++run == 2)
            start = x;
        if (!ink && in_run && run == 2)
            end = x;
        in_run = ink;
    }
    if (end == 0)
        return false;
    const auto row_metal = [&](int y) {
        for (int x = start; x < end; ++x)
            if (metal(logo, x, y))
                return true;
        return false;
    };
    int top = middle, bottom = middle + 1;
    while (top > by0 && row_metal(top - 1))
        --top;
    while (bottom < by1 && row_metal(bottom))
        ++bottom;
    // The letter's own columns within those rows: its serifs may reach a
    // little wider than the middle rows do, up to the first empty column.
    int left = start, right = end;
    while (left > bx0 && column_metal(left - 1, top, bottom))
        --left;
    while (right < bx1 && column_metal(right, top, bottom))
        ++right;
    *x0 = left, *y0 = top, *x1 = right, *y1 = bottom;
    return true;
}

namespace {

bool make_folders(const std::string& path, std::string* error)
{
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        if (!part.empty() && mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
            *error = part + ": cannot make the folder: " + std::strerror(errno);
            return false;
        }
        if (slash == std::string::npos)
            return true;
    }
}

bool write_rgba_png(const std::string& path, const std::vector<uint8_t>& rgba, int size, std::string* error)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size);
    image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr)) {
        *error = path + ": cannot write the PNG: " + image.message;
        return false;
    }
    return true;
}

}  // namespace

const std::vector<int>& icon_sizes()
{
    static const std::vector<int> sizes = {16, 22, 24, 32, 48, 64, 128, 256, 512};
    return sizes;
}

namespace {

// The box [x0, x1) x [y0, y1) of the logo drawn at scale_x, scale_y in the
// middle of a size x size tile, rounded or (for a maskable icon, which the
// desktop or phone cuts to its own shape) square to the edges.
std::vector<uint8_t> render_icon(const Canvas& logo, int size, int x0, int y0, int x1, int y1, float scale_x,
                                 float scale_y, bool rounded)
{
    const float left = (size - (x1 - x0) * scale_x) / 2, top = (size - (y1 - y0) * scale_y) / 2;
    std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float shade = 1.0f - static_cast<float>(y) / size;
            Rgb c = {0.02f + 0.03f * shade, 0.03f + 0.05f * shade, 0.08f + 0.16f * shade};
            // The logo's pixels under this one, averaged (its background
            // lets the tile through).
            float sx0 = x0 + (x - left) / scale_x, sx1 = x0 + (x + 1 - left) / scale_x;
            float sy0 = y0 + (y - top) / scale_y, sy1 = y0 + (y + 1 - top) / scale_y;
            float r = 0, g = 0, b = 0, weight = 0, count = 0;
            for (int sy = static_cast<int>(std::floor(sy0)); sy < static_cast<int>(std::ceil(sy1)); ++sy)
                for (int sx = static_cast<int>(std::floor(sx0)); sx < static_cast<int>(std::ceil(sx1)); ++sx) {
                    float w = (std::min(sx1, sx + 1.0f) - std::max(sx0, static_cast<float>(sx))) *
                              (std::min(sy1, sy + 1.0f) - std::max(sy0, static_cast<float>(sy)));
                    if (w <= 0)
                        continue;
                    count += w;
                    // Outside the box (a letter's neighbours, the ring)
                    // is background.
                    if (sx < x0 || sy < y0 || sx >= x1 || sy >= y1 || logo.at(sx, sy) == 0)
                        continue;
                    Rgb p = logo.color(logo.at(sx, sy));
                    r += p.r * w, g += p.g * w, b += p.b * w, weight += w;
                }
            if (weight > 0) {
                float a = weight / count;
                c = {c.r * (1 - a) + r / count, c.g * (1 - a) + g / count, c.b * (1 - a) + b / count};
            }
            uint8_t* out = &rgba[(static_cast<size_t>(y) * size + x) * 4];
            out[0] = static_cast<uint8_t>(std::lround(std::clamp(c.r, 0.0f, 1.0f) * 255));
            out[1] = static_cast<uint8_t>(std::lround(std::clamp(c.g, 0.0f, 1.0f) * 255));
            out[2] = static_cast<uint8_t>(std::lround(std::clamp(c.b, 0.0f, 1.0f) * 255));
            out[3] = static_cast<uint8_t>(std::lround((rounded ? tile_cover(x, y, size) : 1.0f) * 255));
        }
    return rgba;
}

}  // namespace

std::vector<uint8_t> make_icon(const Canvas& logo, int size)
{
    // The whole logo as wide as the tile less a margin, in the middle; at
    // 48 pixels and less, where the word would be a line of a few pixels,
    // its first letter alone.
    int x0, y0, x1, y1;
    bool letter = size <= 48 && first_letter_box(logo, &x0, &y0, &x1, &y1);
    if (!letter)
        inked_box(logo, &x0, &y0, &x1, &y1);
    const float margin = std::max(1.0f, size * (letter ? 0.12f : 0.06f));
    const float room = size - 2 * margin;
    const float scale_y = std::min(room / (x1 - x0), room / (y1 - y0));
    // The logo's letters are narrowed to a third of the font's width; a
    // letter alone gets back the font's proportions (about 0.7 as wide as
    // tall), or it would be a stroke or two at these sizes.
    const float widen = letter ? std::max(1.0f, letter_proportion * (y1 - y0) / (x1 - x0)) : 1.0f;
    const float scale_x = std::min(room / (x1 - x0), scale_y * widen);
    return render_icon(logo, size, x0, y0, x1, y1, scale_x, scale_y, true);
}

std::vector<uint8_t> make_maskable_icon(const Canvas& logo, int size)
{
    // The tile to every edge, and the whole logo inside the middle circle
    // of 80% of the size, which every mask keeps.
    int x0, y0, x1, y1;
    inked_box(logo, &x0, &y0, &x1, &y1);
    const float scale = 0.8f * size / std::hypot(static_cast<float>(x1 - x0), static_cast<float>(y1 - y0));
    return render_icon(logo, size, x0, y0, x1, y1, scale, scale, false);
}

bool write_icons(const std::string& dir, std::string* error)
{
    std::vector<PackPicture> title;
    if (!make_title_pictures(&title, error))
        return false;
    const Canvas* logo = nullptr;
    for (const PackPicture& p : title)
        if (p.name == "logo1.GIF")
            logo = &p.canvas;
    if (!logo) {
        *error = "the title pictures have no logo1.GIF";
        return false;
    }
    for (int size : icon_sizes()) {
        std::string folder = dir + "/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
        if (!make_folders(folder, error) || !write_rgba_png(folder + "/brovanel.png", make_icon(*logo, size), size, error))
            return false;
    }
    return write_rgba_png(dir + "/brovanel-maskable-512.png", make_maskable_icon(*logo, 512), 512, error);
}
