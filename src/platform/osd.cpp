/*
 * Keeps the state of one overlay and either paints it into a caller's pixel buffer or copies it
 * out for a backend that shows it by other means. The show and hide calls only change that state
 * and raise its generation, which tells a backend that its last drawing is stale. Message time is
 * handled in osd_visible, which osd_generation and osd_content run first. osd_draw reads the state
 * without advancing that time, so one of those three has to be called for a message to start its
 * time and to expire.
 */
#include "platform/osd.h"

#include <algorithm>
#include <cstddef>

#include "platform/osd_font.h"

namespace {

struct Osd {
    bool enabled = true;
    std::string message;
    // Percent; 0 still draws an empty bar, a negative value draws none.
    int bar = -1;
    // Means something only while message_timed is true.
    uint64_t message_until_ms = 0;
    bool message_timed = false;  // until the first osd_visible, the message has no end yet
    const std::vector<OsdHelpLine>* help = nullptr;
    std::string help_title;
    bool progress = false;
    std::string progress_title;
    int permille = 0;
    std::string progress_detail;
    uint64_t generation = 1;
};

Osd osd;

constexpr uint32_t text_color = 0xFFFFFFFF;
constexpr uint32_t dim_text_color = 0xFFB8C4D0;
constexpr uint32_t box_color = 0xB8101418;     // dark, mostly opaque
constexpr uint32_t frame_color = 0xFF6C7C8C;
constexpr uint32_t bar_color = 0xFFE8B040;     // the logo's gold
constexpr uint32_t bar_empty_color = 0xFF383C44;
constexpr int pad = 6;                          // around the text inside a box
// The two extra rows keep a line's shadow, one pixel down, off the line below.
constexpr int line_height = osd_font_height + 2;

// The image being drawn.
struct Canvas {
    uint32_t* pixels;
    int width;
    int height;
    int pitch;
};

void fill(const Canvas& c, int x, int y, int w, int h, uint32_t color)
{
    // Clips to the image: x = -4 with w = 10 fills columns 0 to 5.
    int x0 = std::max(x, 0), y0 = std::max(y, 0);
    int x1 = std::min(x + w, c.width), y1 = std::min(y + h, c.height);
    // std::fill needs its start not to lie after its end. Rows need no such test, since the loop
    // below does not run when y0 >= y1.
    if (x0 >= x1)
        return;  // wholly left or right of the image
    for (int row = y0; row < y1; ++row)
        std::fill(c.pixels + static_cast<ptrdiff_t>(row) * c.pitch + x0,
                  c.pixels + static_cast<ptrdiff_t>(row) * c.pitch + x1, color);
}

void box(const Canvas& c, int x, int y, int w, int h)
{
    fill(c, x, y, w, h, box_color);
    // The edges go on after the background because fill overwrites pixels and does not blend them.
    fill(c, x, y, w, 1, frame_color);
    fill(c, x, y + h - 1, w, 1, frame_color);
    fill(c, x, y, 1, h, frame_color);
    fill(c, x + w - 1, y, 1, h, frame_color);
}

void put(const Canvas& c, int x, int y, uint32_t color)
{
    if (x >= 0 && y >= 0 && x < c.width && y < c.height)
        c.pixels[static_cast<ptrdiff_t>(y) * c.pitch + x] = color;
}

// One line of text from (x, y), its cells' top left; a black shadow one
// pixel down and right keeps it readable on any picture.
void text(const Canvas& c, int x, int y, const std::string& s, uint32_t color)
{
    for (size_t i = 0; i < s.size(); ++i) {
        const uint8_t* rows = osd_glyph(s[i]);
        int left = x + static_cast<int>(i) * osd_font_width;
        // Later characters lie further right still, so none of them can show.
        if (left >= c.width)
            return;
        // A row byte's highest bit is its leftmost column: column 0 tests bit 7.
        for (int row = 0; row < osd_font_height; ++row)
            for (int column = 0; column < osd_font_width; ++column)
                if (rows[row] >> (7 - column) & 1) {
                    // Shadow before pixel: the spot it darkens is visited later, in this glyph or
                    // the next, so a lit pixel there paints over it and letters stay whole.
                    put(c, left + column + 1, y + row + 1, 0xFF000000);
                    put(c, left + column, y + row, color);
                }
    }
}

int text_width(const std::string& s)
{
    return static_cast<int>(s.size()) * osd_font_width;
}

void bar(const Canvas& c, int x, int y, int w, int h, int permille)
{
    // Rounds down, so the bar is full only from 1000 on: w = 200 at 333 fills 66 pixels.
    int filled = w * std::clamp(permille, 0, 1000) / 1000;
    fill(c, x, y, w, h, bar_empty_color);
    fill(c, x, y, filled, h, bar_color);
}

// The message, top left; the volume bar under its text.
void draw_message(const Canvas& c)
{
    constexpr int bar_width = 100, bar_height = 6;
    int w = std::max(text_width(osd.message), osd.bar >= 0 ? bar_width : 0) + 2 * pad;
    int h = osd_font_height + 2 * pad + (osd.bar >= 0 ? bar_height + pad : 0);
    box(c, pad, pad, w, h);
    text(c, 2 * pad, 2 * pad, osd.message, text_color);
    if (osd.bar >= 0)
        bar(c, 2 * pad, 2 * pad + osd_font_height + pad, bar_width, bar_height, osd.bar * 10);
}

// The progress, in the middle: title, bar, detail.
void draw_progress(const Canvas& c)
{
    // At least 200 pixels for the bar, yet never wider than the image less a margin on both sides.
    int w = std::min(c.width - 2 * pad,
                     std::max({text_width(osd.progress_title), text_width(osd.progress_detail), 200}) + 2 * pad);
    int h = 2 * line_height + 10 + 4 * pad;
    int x = (c.width - w) / 2, y = (c.height - h) / 2;
    box(c, x, y, w, h);
    text(c, x + pad, y + pad, osd.progress_title, text_color);
    bar(c, x + pad, y + pad + line_height + pad, w - 2 * pad, 10, osd.permille);
    text(c, x + pad, y + 3 * pad + line_height + 10, osd.progress_detail, dim_text_color);
}

// The key help, in the middle: the title, then a key column and what each does.
void draw_help(const Canvas& c)
{
    int key_width = 0, what_width = 0;
    for (const OsdHelpLine& line : *osd.help) {
        key_width = std::max(key_width, text_width(line.keys));
        what_width = std::max(what_width, text_width(line.what));
    }
    // Two blank characters between the columns.
    key_width += 2 * osd_font_width;
    int w = std::max(key_width + what_width, text_width(osd.help_title)) + 2 * pad;
    int h = static_cast<int>(osd.help->size() + 1) * line_height + 3 * pad;
    // Help larger than the image starts at its corner, so the title and keys stay in view and the
    // right and bottom are cut: a 700 wide box on 640 would otherwise start at -30.
    int x = std::max((c.width - w) / 2, 0), y = std::max((c.height - h) / 2, 0);
    box(c, x, y, w, h);
    text(c, x + pad, y + pad, osd.help_title, bar_color);
    int row = y + 2 * pad + line_height;
    for (const OsdHelpLine& line : *osd.help) {
        text(c, x + pad, row, line.keys, text_color);
        text(c, x + pad + key_width, row, line.what, dim_text_color);
        row += line_height;
    }
}

bool message_up(uint64_t now_ms)
{
    // A message whose time has not started counts as up, whatever now_ms is.
    return osd.enabled && !osd.message.empty() && (!osd.message_timed || now_ms < osd.message_until_ms);
}

}  // namespace

void osd_set_enabled(bool enabled)
{
    osd.enabled = enabled;
    ++osd.generation;
}

bool osd_enabled()
{
    return osd.enabled;
}

void osd_show_message(const std::string& message, int bar_percent)
{
    osd.message = message;
    osd.bar = bar_percent;
    // Timed from the first draw that can show it, so that a message given
    // while the window cannot draw is not lost.
    osd.message_timed = false;
    ++osd.generation;
}

std::string osd_message()
{
    return osd.message;
}

void osd_hide_message(const std::string& message)
{
    // Compares the text so that a newer message is left alone.
    if (osd.message == message) {
        osd.message.clear();
        ++osd.generation;
    }
}

void osd_show_help(const std::vector<OsdHelpLine>* lines, const std::string& title)
{
    osd.help = lines;
    osd.help_title = title;
    ++osd.generation;
}

void osd_hide_help()
{
    if (osd.help) {
        osd.help = nullptr;
        ++osd.generation;
    }
}

bool osd_help_shown()
{
    return osd.help != nullptr;
}

void osd_show_progress(const std::string& title, int permille, const std::string& detail)
{
    // Repeating the same values causes no redraw. The progress flag is tested too, because hiding
    // keeps the old values and showing them again must count as a change.
    if (osd.progress && osd.progress_title == title && osd.permille == permille && osd.progress_detail == detail)
        return;
    osd.progress = true;
    osd.progress_title = title;
    osd.permille = permille;
    osd.progress_detail = detail;
    ++osd.generation;
}

void osd_hide_progress()
{
    if (osd.progress) {
        osd.progress = false;
        ++osd.generation;
    }
}

bool osd_visible(uint64_t now_ms)
{
    // First seen at 5000, a message is up through 6999 and cleared at 7000. This runs with
    // messages disabled too, so they expire unseen.
    if (!osd.message.empty() && !osd.message_timed) {
        osd.message_timed = true;
        osd.message_until_ms = now_ms + osd_message_ms;
    }
    if (!osd.message.empty() && osd.message_timed && now_ms >= osd.message_until_ms) {
        osd.message.clear();
        // Expiry changes the picture without any show or hide call, so it has to raise the
        // generation itself.
        ++osd.generation;
    }
    return message_up(now_ms) || osd.help || osd.progress;
}

uint64_t osd_generation(uint64_t now_ms)
{
    // Called for its effect: a backend that polls only the generation still learns that a message
    // has expired.
    osd_visible(now_ms);
    return osd.generation;
}

// The tighter direction decides: 1920x1080 gives min(3, 2) = 2, and an output under 640x400 still
// gets 1.
int osd_scale_for(int width, int height)
{
    // About 640x400 overlay pixels or more, in whole steps.
    return std::max(1, std::min(width / 640, height / 400));
}

void osd_draw(uint64_t now_ms, uint32_t* pixels, int width, int height, int pitch)
{
    Canvas c = {pixels, width, height, pitch};
    // Whatever is drawn later covers what came before, so help ends up on top.
    fill(c, 0, 0, width, height, 0);
    if (message_up(now_ms))
        draw_message(c);
    if (osd.progress)
        draw_progress(c);
    if (osd.help)
        draw_help(c);
}

OsdContent osd_content(uint64_t now_ms)
{
    osd_visible(now_ms);
    OsdContent content;
    // While messages are disabled the defaults stay: empty text and no bar.
    if (message_up(now_ms)) {
        content.message = osd.message;
        content.bar = osd.bar;
    }
    content.help = osd.help;
    content.help_title = osd.help_title;
    content.progress = osd.progress;
    content.progress_title = osd.progress_title;
    content.permille = osd.permille;
    content.progress_detail = osd.progress_detail;
    return content;
}

void reset_osd()
{
    osd = Osd();
}
