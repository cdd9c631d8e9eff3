// sheet ARCHIVE OUT.png: every picture of the archive at a glance, each in
// its own palette, labelled with its name and size. The sheet is drawn and
// written one row of cells at a time, so that its memory is one such band
// whatever the number of pictures; its whole size is charged to the run's
// budget before anything is drawn. Pictures that share one span of the
// archive are decoded once: the thumbnail is kept for the others.
#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

#include "dat_archive.h"
#include "dat_budget.h"
#include "dat_commands.h"
#include "dat_picture.h"
#include "label_font.h"
#include "png_file.h"
#include "core/format_text.h"

namespace {

constexpr int box_width = 256;    // the largest thumbnail
constexpr int box_height = 192;
constexpr int label_height = 36;  // two lines of text
constexpr int margin = 8;
constexpr int columns_max = 4;
constexpr int upscale_max = 4;    // small glyphs drawn larger, in whole steps
constexpr int cell_width = box_width + 2 * margin;
constexpr int cell_height = box_height + label_height + 2 * margin;
constexpr int band_height = cell_height + margin;  // a row of cells and the gap below it

// Thumbnails kept for pictures whose span other pictures share: at most
// this many bytes (some 400 of the largest); past it a shared span is
// decoded again, and charged again.
constexpr size_t kept_thumbnail_bytes = size_t{64} << 20;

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

// The picture fitted in the box: shrunk by nearest sampling, or enlarged by
// a whole factor of up to 4.
RgbCanvas thumbnail_of(const DatPicture& picture)
{
    double scale = std::min(static_cast<double>(box_width) / picture.width,
                            static_cast<double>(box_height) / picture.height);
    if (scale >= 1.0)
        scale = std::min(static_cast<int>(scale), upscale_max);
    RgbCanvas thumbnail;
    thumbnail.width = std::clamp(static_cast<int>(picture.width * scale), 1, box_width);
    thumbnail.height = std::clamp(static_cast<int>(picture.height * scale), 1, box_height);
    thumbnail.rgb.resize(static_cast<size_t>(thumbnail.width) * thumbnail.height * 3);
    for (int y = 0; y < thumbnail.height; ++y) {
        // Integer sampling positions, always inside the picture.
        int source_y = static_cast<int>(static_cast<long long>(y) * picture.height / thumbnail.height);
        for (int x = 0; x < thumbnail.width; ++x) {
            int source_x = static_cast<int>(static_cast<long long>(x) * picture.width / thumbnail.width);
            uint8_t index = picture.pixels()[static_cast<size_t>(source_y) * picture.width + source_x];
            uint8_t* p = &thumbnail.rgb[(static_cast<size_t>(y) * thumbnail.width + x) * 3];
            // 6-bit components to 8 bits, as the show's colour table does.
            p[0] = static_cast<uint8_t>(picture.palette[3 * index] << 2);
            p[1] = static_cast<uint8_t>(picture.palette[3 * index + 1] << 2);
            p[2] = static_cast<uint8_t>(picture.palette[3 * index + 2] << 2);
        }
    }
    return thumbnail;
}

// Centred in the box at box_x, box_y.
void draw_thumbnail(RgbCanvas* canvas, int box_x, int box_y, const RgbCanvas& thumbnail)
{
    int x0 = box_x + (box_width - thumbnail.width) / 2;
    int y0 = box_y + (box_height - thumbnail.height) / 2;
    size_t row_bytes = static_cast<size_t>(thumbnail.width) * 3;
    for (int y = 0; y < thumbnail.height; ++y)
        std::copy_n(&thumbnail.rgb[static_cast<size_t>(y) * row_bytes], row_bytes,
                    &canvas->rgb[(static_cast<size_t>(y0 + y) * canvas->width + x0) * 3]);
}

// What a cell shows: the thumbnail when the picture decoded, and its
// caption (kind and size, or why it failed).
struct CellPicture {
    bool decoded = false;
    RgbCanvas thumbnail;
    std::string caption;
};

CellPicture decode_cell(const DatArchive& archive, const DatEntry& entry)
{
    CellPicture cell;
    DatPicture picture;
    std::string reason;
    cell.decoded = decode_dat_picture(archive, entry, &picture, &reason) && picture.width > 0 && picture.height > 0;
    if (cell.decoded) {
        cell.caption = std::string(is_pcx_entry(entry) ? "PCX " : "GIF ") + std::to_string(picture.width) + "x" +
                       std::to_string(picture.height);
        cell.thumbnail = thumbnail_of(picture);
    } else {
        // The decoder's reason without the archive and entry it names.
        size_t colon = reason.rfind("\": ");
        cell.caption = colon == std::string::npos ? "empty picture" : reason.substr(colon + 3);
    }
    return cell;
}

struct Sheet {
    const DatArchive* archive = nullptr;
    std::vector<const DatEntry*> pictures;
    int columns = 0;
    int rows = 0;
    int width = 0;
    RgbCanvas band;                         // the row of cells being written
    int band_drawn = -1;                    // which row of cells the band holds
    std::map<DatSpan, int> uses;            // pictures per span
    std::map<DatSpan, CellPicture> kept;    // spans shared by several pictures
    size_t kept_bytes = 0;
    int failed = 0;
};

// The cell's picture: kept from an earlier picture of its span, or decoded
// into *fresh (and kept when its span is shared and there is room). None
// when the budget stopped the run.
const CellPicture* cell_picture(Sheet* sheet, const DatEntry& entry, CellPicture* fresh)
{
    DatSpan span = span_of(entry);
    auto kept = sheet->kept.find(span);
    if (kept != sheet->kept.end())
        return &kept->second;
    *fresh = decode_cell(*sheet->archive, entry);
    if (budget_stopped())
        return nullptr;
    size_t bytes = fresh->thumbnail.rgb.size() + fresh->caption.size();
    if (sheet->uses[span] > 1 && sheet->kept_bytes + bytes <= kept_thumbnail_bytes) {
        sheet->kept_bytes += bytes;
        return &sheet->kept.emplace(span, std::move(*fresh)).first->second;
    }
    return fresh;
}

// Draws row `row` of cells into the band; false when the budget stopped
// the run.
bool draw_band(Sheet* sheet, int row)
{
    RgbCanvas* band = &sheet->band;
    fill_rect(band, 0, 0, band->width, band->height, background);
    for (int column = 0; column < sheet->columns; ++column) {
        size_t i = static_cast<size_t>(row) * sheet->columns + column;
        if (i >= sheet->pictures.size())
            break;
        int x = margin + column * (cell_width + margin);
        fill_rect(band, x, 0, cell_width, cell_height, cell_color);
        CellPicture fresh;
        const CellPicture* cell = cell_picture(sheet, *sheet->pictures[i], &fresh);
        if (!cell)
            return false;
        if (cell->decoded)
            draw_thumbnail(band, x + margin, margin, cell->thumbnail);
        else
            ++sheet->failed;
        int text_x = x + margin;
        int base = margin + box_height + 15;
        draw_label(band, text_x, base, x + cell_width - margin, printable_name(sheet->pictures[i]->name), text_color);
        draw_label(band, text_x, base + 16, x + cell_width - margin, cell->caption,
                   cell->decoded ? text_color : failure_color);
    }
    sheet->band_drawn = row;
    return true;
}

// Row y of the sheet: the margin above the first row of cells, or a row of
// the band that holds it, drawn when the band is reached.
const uint8_t* sheet_row(void* context, int y)
{
    auto* sheet = static_cast<Sheet*>(context);
    size_t row_bytes = static_cast<size_t>(sheet->width) * 3;
    if (y < margin) {
        // The band's own last rows are the gap, of the background colour.
        fill_rect(&sheet->band, 0, band_height - margin, sheet->width, margin, background);
        return &sheet->band.rgb[static_cast<size_t>(band_height - margin) * row_bytes];
    }
    int row = (y - margin) / band_height;
    if (row != sheet->band_drawn && !draw_band(sheet, row))
        return nullptr;
    return &sheet->band.rgb[static_cast<size_t>((y - margin) % band_height) * row_bytes];
}

}  // namespace

int run_sheet(const Arguments& args)
{
    if (args.size() != 2)
        return usage_error("sheet", "expects ARCHIVE OUT.png");
    DatArchive archive;
    if (!open_dat_archive(args[0], &archive))
        return 1;
    Sheet sheet;
    sheet.archive = &archive;
    for (const DatEntry& entry : archive.entries) {
        if (entry.shadowed_by < 0 && is_picture_entry(entry)) {
            sheet.pictures.push_back(&entry);
            ++sheet.uses[span_of(entry)];
        }
    }
    if (sheet.pictures.empty()) {
        close_dat_archive(&archive);
        dat_error("%s: no GIF or PCX pictures to draw", args[0].c_str());
        return 1;
    }
    // At most 65,535 pictures: the size is far inside an int.
    int count = static_cast<int>(sheet.pictures.size());
    sheet.columns = std::min(columns_max, count);
    sheet.rows = (count + sheet.columns - 1) / sheet.columns;
    sheet.width = margin + sheet.columns * (cell_width + margin);
    int height = margin + sheet.rows * band_height;
    std::string what = "drawing " + args[1] + ", a sheet of " + std::to_string(count) + " pictures (" +
                       std::to_string(sheet.width) + "x" + std::to_string(height) + ")";
    if (!charge_pixels(int64_t{sheet.width} * height, what)) {
        close_dat_archive(&archive);
        return budget_exit_status;
    }

    std::string error;
    if (!open_label_font(BROVANEL_LABEL_FONT, 13, &error))
        dat_error("warning: %s; the sheet has no labels", error.c_str());
    sheet.band.width = sheet.width;
    sheet.band.height = band_height;
    sheet.band.rgb.assign(static_cast<size_t>(sheet.width) * band_height * 3, 0);
    bool written = write_rgb_png_rows(args[1], sheet.width, height, sheet_row, &sheet, &error);
    close_label_font();
    close_dat_archive(&archive);
    if (budget_stopped())
        return budget_exit_status;
    if (!written) {
        dat_error("%s: %s", args[1].c_str(), error.c_str());
        return 1;
    }
    std::printf("%s: %s, %d failed to decode\n", args[1].c_str(),
                counted(sheet.pictures.size(), "picture", "pictures").c_str(), sheet.failed);
    return 0;
}
