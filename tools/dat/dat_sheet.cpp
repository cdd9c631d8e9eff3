// sheet ARCHIVE OUT.png: every picture of the archive at a glance, each in
// its own palette, labelled with its name and size.
#include <algorithm>
#include <cstdio>

#include "dat_archive.h"
#include "dat_commands.h"
#include "dat_picture.h"
#include "label_font.h"
#include "png_file.h"

namespace {

constexpr int box_width = 256;    // the largest thumbnail
constexpr int box_height = 192;
constexpr int label_height = 36;  // two lines of text
constexpr int margin = 8;
constexpr int columns_max = 4;
constexpr int upscale_max = 4;    // small glyphs drawn larger, in whole steps

constexpr uint32_t background = 0x202020;
constexpr uint32_t cell_color = 0x303030;
constexpr uint32_t text_color = 0xE0E0E0;
constexpr uint32_t failure_color = 0xFF7070;

void fill_rect(RgbCanvas* canvas, int x, int y, int width, int height, uint32_t color)
{
    for (int row = y; row < y + height && row < canvas->height; ++row) {
        for (int column = x; column < x + width && column < canvas->width; ++column) {
            uint8_t* p = &canvas->rgb[(static_cast<size_t>(row) * canvas->width + column) * 3];
            p[0] = static_cast<uint8_t>(color >> 16);
            p[1] = static_cast<uint8_t>(color >> 8);
            p[2] = static_cast<uint8_t>(color);
        }
    }
}

// Fits the picture in the box: shrunk by nearest sampling, or enlarged by a
// whole factor of up to 4; centred.
void draw_thumbnail(RgbCanvas* canvas, int box_x, int box_y, const DatPicture& picture)
{
    double scale = std::min(static_cast<double>(box_width) / picture.width,
                            static_cast<double>(box_height) / picture.height);
    if (scale >= 1.0)
        scale = std::min(static_cast<int>(scale), upscale_max);
    int width = std::max(1, static_cast<int>(picture.width * scale));
    int height = std::max(1, static_cast<int>(picture.height * scale));
    int x0 = box_x + (box_width - width) / 2;
    int y0 = box_y + (box_height - height) / 2;
    for (int y = 0; y < height; ++y) {
        // Integer sampling positions, always inside the picture.
        int source_y = static_cast<int>(static_cast<long long>(y) * picture.height / height);
        for (int x = 0; x < width; ++x) {
            int source_x = static_cast<int>(static_cast<long long>(x) * picture.width / width);
            uint8_t index = picture.pixels[static_cast<size_t>(source_y) * picture.width + source_x];
            uint8_t* p = &canvas->rgb[(static_cast<size_t>(y0 + y) * canvas->width + (x0 + x)) * 3];
            // 6-bit components to 8 bits, as the show's colour table does.
            p[0] = static_cast<uint8_t>(picture.palette[3 * index] << 2);
            p[1] = static_cast<uint8_t>(picture.palette[3 * index + 1] << 2);
            p[2] = static_cast<uint8_t>(picture.palette[3 * index + 2] << 2);
        }
    }
}

// Decodes one entry for its cell: the picture, and its caption (kind and
// size, or why it failed).
bool decode_cell(const DatArchive& archive, const DatEntry& entry, DatPicture* picture, std::string* caption)
{
    std::string reason;
    bool decoded = decode_dat_picture(archive, entry, picture, &reason) && picture->width > 0 &&
                   picture->height > 0;
    if (decoded) {
        *caption = std::string(is_pcx_entry(entry) ? "PCX " : "GIF ") + std::to_string(picture->width) + "x" +
                   std::to_string(picture->height);
    } else {
        // The decoder's reason without the archive and entry it names.
        size_t colon = reason.rfind("\": ");
        *caption = colon == std::string::npos ? "empty picture" : reason.substr(colon + 3);
    }
    return decoded;
}

}  // namespace

int run_sheet(const Arguments& args)
{
    if (args.size() != 2)
        return usage_error("sheet", "expects ARCHIVE OUT.png");
    DatArchive archive;
    if (!open_dat_archive(args[0], &archive))
        return 1;
    std::vector<const DatEntry*> pictures;
    for (const DatEntry& entry : archive.entries) {
        if (entry.shadowed_by < 0 && is_picture_entry(entry))
            pictures.push_back(&entry);
    }
    if (pictures.empty()) {
        close_dat_archive(&archive);
        dat_error("%s: no GIF or PCX pictures to draw", args[0].c_str());
        return 1;
    }

    std::string error;
    if (!open_label_font(BROVANEL_LABEL_FONT, 13, &error))
        dat_error("warning: %s; the sheet has no labels", error.c_str());

    int columns = std::min(columns_max, static_cast<int>(pictures.size()));
    int rows = (static_cast<int>(pictures.size()) + columns - 1) / columns;
    int cell_width = box_width + 2 * margin;
    int cell_height = box_height + label_height + 2 * margin;
    RgbCanvas canvas;
    canvas.width = margin + columns * (cell_width + margin);
    canvas.height = margin + rows * (cell_height + margin);
    canvas.rgb.assign(static_cast<size_t>(canvas.width) * canvas.height * 3, 0);
    fill_rect(&canvas, 0, 0, canvas.width, canvas.height, background);
    // One picture decoded at a time, drawn and let go.
    int failed = 0;
    for (size_t i = 0; i < pictures.size(); ++i) {
        int x = margin + static_cast<int>(i % columns) * (cell_width + margin);
        int y = margin + static_cast<int>(i / columns) * (cell_height + margin);
        fill_rect(&canvas, x, y, cell_width, cell_height, cell_color);
        DatPicture picture;
        std::string caption;
        bool decoded = decode_cell(archive, *pictures[i], &picture, &caption);
        if (decoded)
            draw_thumbnail(&canvas, x + margin, y + margin, picture);
        else
            ++failed;
        int text_x = x + margin;
        int base = y + margin + box_height + 15;
        draw_label(&canvas, text_x, base, x + cell_width - margin, printable_name(pictures[i]->name), text_color);
        draw_label(&canvas, text_x, base + 16, x + cell_width - margin, caption, decoded ? text_color : failure_color);
    }
    close_label_font();
    close_dat_archive(&archive);

    if (!write_rgb_png(args[1], canvas.width, canvas.height, canvas.rgb.data(), &error)) {
        dat_error("%s: %s", args[1].c_str(), error.c_str());
        return 1;
    }
    std::printf("%s: %zu pictures, %d failed to decode\n", args[1].c_str(), pictures.size(), failed);
    return 0;
}
