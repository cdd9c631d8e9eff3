// What the small icons show: at 16 to 48 pixels the tile holds the logo's
// first letter alone, whole and in the middle. The icon's ink (the pixels
// that stand out from the tile) is read from the PNG files as the desktop
// and the window get them, and set against the font's letters rendered
// alone: it must be one shape, clear of the tile's edge, centred, and
// closer to the font's "B" than to any other letter of the word.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "assets/text.h"
#include "support_data.h"
#include "support_pack.h"

namespace {

struct Icon {
    int size = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * size + x) * 4]; }
};

Icon read_icon(const std::string& path)
{
    Icon icon;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return icon;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (image.width != image.height || !png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr))
        return icon;
    icon.size = static_cast<int>(image.width);
    icon.rgba = std::move(rgba);
    return icon;
}

// The icons the build made (installed, and the 48-pixel one built into the
// program), or the asset tool's when the build made none.
std::string icon_folder()
{
    std::string built = std::string(BROVANEL_BUILD_DIR) + "/icons/hicolor";
    if (FILE* f = std::fopen((built + "/48x48/apps/brovanel.png").c_str(), "rb")) {
        std::fclose(f);
        return built;
    }
    std::string folder = support_data::make_scratch_folder();
    int status = -1;
    std::string output = support_pack::run(support_pack::assets_tool() + " --icons " + folder, &status);
    EXPECT_EQ(status, 0) << output;
    return folder + "/hicolor";
}

// A size x size grid of flags.
struct Mask {
    int width = 0, height = 0;
    std::vector<char> on;
    Mask(int w, int h) : width(w), height(h), on(static_cast<size_t>(w) * h, 0) {}
    char& at(int x, int y) { return on[static_cast<size_t>(y) * width + x]; }
    char at(int x, int y) const { return on[static_cast<size_t>(y) * width + x]; }
    int count() const { return static_cast<int>(std::count(on.begin(), on.end(), 1)); }
};

// The icon's ink: opaque pixels whose colour is off the tile's by more
// than `contrast` in some channel. The tile's colour changes down the rows
// only, so each row's own is that of its outermost opaque pixel (a letter
// that reaches the edge is then no ink there, and is caught by the tests
// of its extent).
Mask ink(const Icon& icon, int contrast)
{
    Mask m(icon.size, icon.size);
    for (int y = 0; y < icon.size; ++y) {
        int edge = 0;
        while (edge < icon.size && icon.at(edge, y)[3] < 255)
            ++edge;
        if (edge == icon.size)
            continue;
        const uint8_t* tile = icon.at(edge, y);
        for (int x = edge; x < icon.size; ++x) {
            const uint8_t* p = icon.at(x, y);
            if (p[3] < 255)
                continue;
            int d = 0;
            for (int c = 0; c < 3; ++c)
                d = std::max(d, std::abs(p[c] - tile[c]));
            m.at(x, y) = d > contrast;
        }
    }
    return m;
}

struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // [x0, x1) x [y0, y1)
};

Box box_of(const Mask& m)
{
    Box b{m.width, m.height, 0, 0};
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x)
            if (m.at(x, y)) {
                b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x + 1), b.y1 = std::max(b.y1, y + 1);
            }
    return b;
}

// The pixels of the largest 8-connected part.
int largest_part(const Mask& m)
{
    Mask seen(m.width, m.height);
    int best = 0;
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) {
            if (!m.at(x, y) || seen.at(x, y))
                continue;
            int count = 0;
            std::vector<std::pair<int, int>> stack = {{x, y}};
            seen.at(x, y) = 1;
            while (!stack.empty()) {
                auto [px, py] = stack.back();
                stack.pop_back();
                ++count;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        int nx = px + dx, ny = py + dy;
                        if (nx < 0 || ny < 0 || nx >= m.width || ny >= m.height || !m.at(nx, ny) || seen.at(nx, ny))
                            continue;
                        seen.at(nx, ny) = 1;
                        stack.push_back({nx, ny});
                    }
            }
            best = std::max(best, count);
        }
    return best;
}

// `letter` of the logo's font rendered alone, squeezed into the box's
// width and height by area averaging; a cell is inked when the letter
// covers half of it.
Mask font_letter(const std::string& letter, const Box& box, std::string* error)
{
    const int w = box.x1 - box.x0, h = box.y1 - box.y0;
    Mask out(w, h);
    TextMask glyph;
    if (!render_text(dejavu_font("DejaVuSerif-Bold.ttf"), 240, letter, 0, &glyph, error))
        return out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int gx0 = x * glyph.width / w, gx1 = std::max(gx0 + 1, (x + 1) * glyph.width / w);
            int gy0 = y * glyph.height / h, gy1 = std::max(gy0 + 1, (y + 1) * glyph.height / h);
            long sum = 0, cells = 0;
            for (int gy = gy0; gy < gy1; ++gy)
                for (int gx = gx0; gx < gx1; ++gx, ++cells)
                    sum += glyph.at(gx, gy);
            out.at(x, y) = sum * 2 >= cells * 255;
        }
    return out;
}

// The share of the inked cells of either that both ink (1: the same shape).
double overlap(const Mask& icon_ink, const Box& box, const Mask& letter)
{
    int both = 0, either = 0;
    for (int y = 0; y < letter.height; ++y)
        for (int x = 0; x < letter.width; ++x) {
            bool a = icon_ink.at(box.x0 + x, box.y0 + y), b = letter.at(x, y);
            both += a && b;
            either += a || b;
        }
    return either ? static_cast<double>(both) / either : 0.0;
}

std::string picture(const Mask& m)
{
    std::string s;
    for (int y = 0; y < m.height; ++y) {
        for (int x = 0; x < m.width; ++x)
            s += m.at(x, y) ? '#' : '.';
        s += '\n';
    }
    return s;
}

TEST(IconLetter, TheSmallIconsShowTheFirstLetterAloneWholeAndCentred)
{
    const std::string folder = icon_folder();
    for (int size : {16, 22, 24, 32, 48}) {
        SCOPED_TRACE("the " + std::to_string(size) + "-pixel icon");
        Icon icon = read_icon(folder + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/brovanel.png");
        ASSERT_EQ(icon.size, size);
        Mask m = ink(icon, 28);
        Box b = box_of(m);
        ASSERT_GT(m.count(), size * size / 20) << "hardly any ink:\n" << picture(m);
        // One shape: a letter, not a letter and the ring, or a word's
        // letters side by side.
        EXPECT_EQ(largest_part(m), m.count()) << picture(m);
        // Whole, with room round it: nothing cut at the tile's edge.
        const int room = std::max(1, size / 10);
        EXPECT_GE(b.x0, room) << picture(m);
        EXPECT_GE(b.y0, room) << picture(m);
        EXPECT_LE(b.x1, size - room) << picture(m);
        EXPECT_LE(b.y1, size - room) << picture(m);
        // In the middle, to a pixel, and as a letter is: taller than wide.
        EXPECT_LE(std::abs(b.x0 + b.x1 - size), 2) << picture(m);
        EXPECT_LE(std::abs(b.y0 + b.y1 - size), 2) << picture(m);
        EXPECT_GT(b.y1 - b.y0, b.x1 - b.x0) << picture(m);
        EXPECT_GE(b.y1 - b.y0, size / 2) << picture(m);
        // Its shape is the font's B, nearer to it than to the word's
        // other letters (squeezed into the same box).
        std::string error;
        const double b_overlap = overlap(m, b, font_letter("B", b, &error));
        ASSERT_TRUE(error.empty()) << error;
        EXPECT_GE(b_overlap, 0.6) << picture(m) << "the font's B in that box:\n" << picture(font_letter("B", b, &error));
        for (const char* other : {"R", "O", "V", "A", "N", "E", "L"}) {
            double o = overlap(m, b, font_letter(other, b, &error));
            EXPECT_LT(o, b_overlap - 0.05) << other << " matches as well as B:\n" << picture(m);
        }
    }
}

}  // namespace
