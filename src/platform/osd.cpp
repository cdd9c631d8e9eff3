#include "platform/osd.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

#include "platform/osd_font.h"

namespace {

struct Osd {
    bool enabled = true;
    std::string message;
    int bar = -1;
    uint64_t message_until_ms = 0;
    std::string badge;
    std::vector<std::string> notices;
    uint64_t notices_until_ms = 0;
    bool notices_timed = false;  // as message_timed
    bool message_timed = false;  // until the first osd_visible, the message has no end yet
    const std::vector<OsdHelpLine>* help = nullptr;
    std::string help_title;
    bool progress = false;
    std::string progress_title;
    int permille = 0;
    std::string progress_detail;
    bool timeline_up = false;
    bool timeline_timed = false;  // as message_timed
    uint64_t timeline_until_ms = 0;
    OsdTimeline timeline;
    bool box_up = false;
    std::string box_caption;
    std::string box_text;
    uint64_t box_closes_at_ms = 0;
    uint64_t box_seconds_left = 0;  // as last drawn: a new second draws anew
    // The overlay's size at the last draw, for which osd_set_timeline_time
    // tells whether the playhead moved by a pixel.
    int drawn_width = 320;
    int drawn_height = 200;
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
constexpr int line_height = osd_font_height + 2;
constexpr uint32_t tick_color = 0xFF9AA8B6;
constexpr uint32_t notch_color = 0xFF101418;   // a scene's start across the bar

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

// A font's glyphs, its cell and the height of its lines.
struct Font {
    const uint8_t* (*glyph)(char);
    int width;
    int height;
    int line;
};
constexpr Font normal_font = {osd_glyph, osd_font_width, osd_font_height, line_height};
constexpr Font small_font = {osd_small_glyph, osd_small_font_width, osd_small_font_height,
                             osd_small_font_height + 1};

// One line of text from (x, y), its cells' top left; a black shadow one
// pixel down and right keeps it readable on any picture.
void text_in(const Canvas& c, const Font& font, int x, int y, const std::string& s, uint32_t color)
{
    for (size_t i = 0; i < s.size(); ++i) {
        const uint8_t* rows = font.glyph(s[i]);
        int left = x + static_cast<int>(i) * font.width;
        if (left >= c.width)
            return;
        for (int row = 0; row < font.height; ++row)
            for (int column = 0; column < font.width; ++column)
                if (rows[row] >> (7 - column) & 1) {
                    put(c, left + column + 1, y + row + 1, 0xFF000000);
                    put(c, left + column, y + row, color);
                }
    }
}

void text(const Canvas& c, int x, int y, const std::string& s, uint32_t color)
{
    text_in(c, normal_font, x, y, s, color);
}

int text_width_in(const Font& font, const std::string& s)
{
    return static_cast<int>(s.size()) * font.width;
}

int text_width(const std::string& s)
{
    return text_width_in(normal_font, s);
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

// The badge, top right, in a box of its own just big enough.
void draw_badge(const Canvas& c)
{
    int w = text_width(osd.badge) + 2 * pad;
    int h = osd_font_height + pad;
    int x = std::max(c.width - pad - w, 0);
    box(c, x, pad, w, h);
    text(c, x + pad, pad + pad / 2, osd.badge, text_color);
}

bool badge_up()
{
    return osd.enabled && !osd.badge.empty() && !osd.help && !osd.box_up;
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

// The key help's box in `font`: its size, the key column's width and the
// lines' height.
struct HelpLayout {
    Font font;
    int w = 0;
    int h = 0;
    int key_width = 0;
    int line = 0;
};

HelpLayout help_layout(const Font& font)
{
    HelpLayout l{font};
    int what_width = 0;
    for (const OsdHelpLine& line : *osd.help) {
        l.key_width = std::max(l.key_width, text_width_in(font, line.keys));
        what_width = std::max(what_width, text_width_in(font, line.what));
    }
    l.key_width += 2 * font.width;
    l.line = font.line;
    l.w = std::max(l.key_width + what_width, text_width_in(font, osd.help_title)) + 2 * pad;
    l.h = static_cast<int>(osd.help->size() + 1) * l.line + 3 * pad;
    return l;
}

// The key help, in the middle: the title, then a key column and what each
// does; in the small font when the normal one does not fit the window.
void draw_help(const Canvas& c)
{
    HelpLayout l = help_layout(normal_font);
    if (l.w > c.width || l.h > c.height)
        l = help_layout(small_font);
    int x = std::max((c.width - l.w) / 2, 0), y = std::max((c.height - l.h) / 2, 0);
    box(c, x, y, l.w, l.h);
    text_in(c, l.font, x + pad, y + pad, osd.help_title, bar_color);
    int row = y + 2 * pad + l.line;
    for (const OsdHelpLine& line : *osd.help) {
        text_in(c, l.font, x + pad, row, line.keys, text_color);
        text_in(c, l.font, x + pad + l.key_width, row, line.what, dim_text_color);
        row += l.line;
    }
}

// --- the message box ---------------------------------------------------------------

constexpr const char* box_answer_hint = "Enter, Space, Escape or a click: OK";
constexpr int box_widest_columns = 64;
constexpr uint32_t box_dim_color = 0x90000000;  // over the whole picture
// Inside the box: above the caption, under it, above the answer and below.
constexpr int box_padding = 5 * pad;

// Puts `word` on the line under way when it fits in `columns`, else
// starts a new one; a word longer than a line goes in pieces that fit.
void add_word(std::string word, size_t columns, std::string* line, std::vector<std::string>* lines)
{
    if (!line->empty() && line->size() + 1 + word.size() > columns) {
        lines->push_back(*line);
        line->clear();
    }
    while (word.size() > columns) {
        lines->push_back(word.substr(0, columns));
        word.erase(0, columns);
    }
    *line += (line->empty() ? "" : " ") + word;
}

// One line of the text (no '\n' in it), broken at spaces.
void add_paragraph(const std::string& paragraph, size_t columns, std::vector<std::string>* lines)
{
    std::string line;
    for (size_t at = 0; at < paragraph.size();) {
        size_t end = std::min(paragraph.find(' ', at), paragraph.size());
        if (end > at)
            add_word(paragraph.substr(at, end - at), columns, &line, lines);
        at = end + 1;
    }
    lines->push_back(line);
}

// `text` in lines of at most `columns` characters: at each '\n', and at
// spaces where a line would run longer; a word longer than a line is cut
// into pieces that fit. Empty lines at the end are left out.
std::vector<std::string> broken_lines(const std::string& text, size_t columns)
{
    std::vector<std::string> lines;
    for (size_t start = 0;;) {
        size_t end = std::min(text.find('\n', start), text.size());
        add_paragraph(text.substr(start, end - start), columns, &lines);
        if (end == text.size())
            break;
        start = end + 1;
    }
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

uint64_t box_seconds_left(uint64_t now_ms)
{
    if (osd.box_closes_at_ms == 0)
        return 0;
    return osd.box_closes_at_ms > now_ms ? (osd.box_closes_at_ms - now_ms + 999) / 1000 : 0;
}

// The box's rows: the caption, the text, the answer, the seconds left.
struct BoxRows {
    std::vector<std::string> text;
    std::vector<std::string> answer;
    std::string caption;
    std::string left;
    size_t columns = 0;
};

BoxRows box_rows(uint64_t now_ms, int width, int height)
{
    BoxRows rows;
    int room = (width - 4 * pad) / osd_font_width;
    rows.columns = static_cast<size_t>(std::clamp(room, 1, box_widest_columns));
    std::vector<std::string> caption = broken_lines(osd.box_caption, rows.columns);
    rows.caption = caption.empty() ? "" : caption[0];
    rows.text = broken_lines(osd.box_text, rows.columns);
    rows.answer = broken_lines(box_answer_hint, rows.columns);
    if (osd.box_closes_at_ms != 0) {
        std::vector<std::string> left =
            broken_lines("Closes by itself in " + std::to_string(box_seconds_left(now_ms)) + " s", rows.columns);
        rows.left = left.empty() ? "" : left[0];
    }
    // Whatever of the text does not fit under the caption and above the
    // answer is cut.
    int fixed = 1 + static_cast<int>(rows.answer.size()) + (rows.left.empty() ? 0 : 1);
    int room_rows = (height - 2 * pad - box_padding) / line_height - fixed;
    if (room_rows < 0)
        room_rows = 0;
    if (static_cast<int>(rows.text.size()) > room_rows)
        rows.text.resize(static_cast<size_t>(room_rows));
    return rows;
}

void draw_box(const Canvas& c, uint64_t now_ms)
{
    fill(c, 0, 0, c.width, c.height, box_dim_color);
    BoxRows rows = box_rows(now_ms, c.width, c.height);
    size_t widest = std::max({rows.caption.size(), rows.left.size(), size_t{1}});
    for (const std::vector<std::string>* part : {&rows.text, &rows.answer})
        for (const std::string& line : *part)
            widest = std::max(widest, line.size());
    int count = 1 + static_cast<int>(rows.text.size() + rows.answer.size()) + (rows.left.empty() ? 0 : 1);
    int w = static_cast<int>(widest) * osd_font_width + 2 * pad;
    int h = count * line_height + box_padding;
    int x = std::max((c.width - w) / 2, 0), y = std::max((c.height - h) / 2, 0);
    box(c, x, y, w, h);
    int row = y + pad;
    text(c, x + pad, row, rows.caption, bar_color);
    row += line_height + pad;
    for (const std::string& line : rows.text) {
        text(c, x + pad, row, line, text_color);
        row += line_height;
    }
    row += 2 * pad;
    for (const std::string& line : rows.answer) {
        text(c, x + pad, row, line, dim_text_color);
        row += line_height;
    }
    if (!rows.left.empty())
        text(c, x + pad, row, rows.left, dim_text_color);
}

// --- the timeline ------------------------------------------------------------------

// Where the timeline's parts are on an overlay of width x height: a box at
// the bottom across the width; in it the names, the bar and the time.
struct TimelineLayout {
    int box_x, box_y, box_w, box_h;
    int names_y;
    int bar_x, bar_y, bar_w, bar_h;
    int time_y;
};

constexpr int timeline_bar_height = 6;
constexpr int timeline_inner = 4;     // above the names and below the time
constexpr int timeline_gap = 3;       // between the names, the bar and the time
constexpr int label_gap = 3;          // after a tick, and before the next tick
constexpr int name_gap = 2 * label_gap + 1;  // between names, as across a tick
constexpr int hit_margin = 4;         // around the bar, where a press still hits it
constexpr int shortest_label = 4;     // characters, the shortened ones' dot included

TimelineLayout timeline_layout(int width, int height)
{
    TimelineLayout l;
    l.box_h = 2 * timeline_inner + 2 * osd_font_height + 2 * timeline_gap + timeline_bar_height;
    l.box_x = pad;
    l.box_w = width - 2 * pad;
    l.box_y = height - pad - l.box_h;
    l.names_y = l.box_y + timeline_inner;
    l.bar_x = l.box_x + pad;
    l.bar_w = l.box_w - 2 * pad;
    l.bar_y = l.names_y + osd_font_height + timeline_gap;
    l.bar_h = timeline_bar_height;
    l.time_y = l.bar_y + l.bar_h + timeline_gap;
    return l;
}

bool layout_usable(const TimelineLayout& l)
{
    return l.bar_w >= 2 && l.box_y >= 0;
}

// The latest time known: the whole show, or the later of now and the last
// scene start.
uint32_t timeline_known(const OsdTimeline& t)
{
    if (t.length_ms > 0)
        return t.length_ms;
    uint32_t known = t.now_ms;
    for (const OsdTimelineMark& mark : t.marks)
        known = std::max(known, mark.ms);
    return known;
}

// The time the bar's last pixel stands for.
uint32_t timeline_span(const OsdTimeline& t)
{
    if (t.length_ms > 0)
        return t.length_ms;
    constexpr uint32_t minute = 60000;
    return (timeline_known(t) / minute + 1) * minute;
}

// The bar's column of show time `ms`: its first pixel is 0, its last the span.
int timeline_x(const TimelineLayout& l, uint32_t span, uint32_t ms)
{
    uint64_t steps = static_cast<uint64_t>(l.bar_w - 1);
    uint64_t at = std::min<uint64_t>(ms, span);
    return l.bar_x + static_cast<int>((at * steps + span / 2) / span);
}

// The playhead's column: the bar's column of `ms`, held off its very ends
// so that the playhead stays whole.
int playhead_column(const TimelineLayout& l, uint32_t span, uint32_t ms)
{
    return std::clamp(timeline_x(l, span, ms), l.bar_x + 1, l.bar_x + l.bar_w - 2);
}

uint32_t timeline_ms(const TimelineLayout& l, uint32_t span, int x)
{
    uint64_t steps = static_cast<uint64_t>(l.bar_w - 1);
    uint64_t column = static_cast<uint64_t>(std::clamp(x - l.bar_x, 0, l.bar_w - 1));
    return static_cast<uint32_t>((column * span + steps / 2) / steps);
}

// The mark of the scene playing at now_ms; -1 before the first.
int current_mark(const OsdTimeline& t)
{
    int current = -1;
    for (size_t i = 0; i < t.marks.size(); ++i)
        if (t.marks[i].ms <= t.now_ms)
            current = static_cast<int>(i);
    return current;
}

std::string clock_text(uint32_t ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%u:%02u.%u", ms / 60000, ms / 1000 % 60, ms / 100 % 10);
    return text;
}

std::string timeline_time_text(const OsdTimeline& t)
{
    return clock_text(t.now_ms) + " / " + (t.length_ms > 0 ? clock_text(t.length_ms) : std::string("?"));
}

// `name` in at most `room` pixels: whole, or cut with a dot; "" when not
// even a few characters fit.
std::string fitted_name(const std::string& name, int room)
{
    int chars = std::max(room, 0) / osd_font_width;
    if (chars >= static_cast<int>(name.size()))
        return name;
    if (chars < shortest_label)
        return "";
    return name.substr(0, static_cast<size_t>(chars - 1)) + ".";
}

// The names: each from just after its tick up to the next tick, but the
// current scene's, which is whole (held inside the bar's ends) and which
// the others give way to.
std::vector<OsdTimelineLabel> timeline_labels(const TimelineLayout& l, const OsdTimeline& t)
{
    std::vector<OsdTimelineLabel> labels;
    uint32_t span = timeline_span(t);
    int right = l.bar_x + l.bar_w;
    int current = current_mark(t);
    int current_start = right, current_end = right;
    if (current >= 0) {
        const std::string& name = t.marks[static_cast<size_t>(current)].name;
        std::string whole = fitted_name(name, right - l.bar_x);
        int start = timeline_x(l, span, t.marks[static_cast<size_t>(current)].ms) + label_gap;
        current_start = std::max(std::min(start, right - text_width(whole)), l.bar_x);
        current_end = current_start + text_width(whole);
        if (!whole.empty())
            labels.push_back({current_start, whole, true});
    }
    for (size_t i = 0; i < t.marks.size(); ++i) {
        if (static_cast<int>(i) == current)
            continue;
        int start = timeline_x(l, span, t.marks[i].ms) + label_gap;
        int limit = i + 1 < t.marks.size() ? timeline_x(l, span, t.marks[i + 1].ms) - label_gap : right;
        limit = std::min(limit, right);
        if (current >= 0 && static_cast<int>(i) < current)
            limit = std::min(limit, current_start - name_gap);
        if (current >= 0 && static_cast<int>(i) > current)
            start = std::max(start, current_end + name_gap);
        std::string text = fitted_name(t.marks[i].name, limit - start);
        if (!text.empty())
            labels.push_back({start, text, false});
    }
    std::sort(labels.begin(), labels.end(),
              [](const OsdTimelineLabel& a, const OsdTimelineLabel& b) { return a.x < b.x; });
    return labels;
}

bool timeline_up(uint64_t now_ms)
{
    return osd.enabled && osd.timeline_up && !osd.help && !osd.box_up &&
           (osd.timeline.pinned || !osd.timeline_timed || now_ms < osd.timeline_until_ms);
}

// What of the timeline's picture changes as its time does, on an overlay
// of width x height.
struct TimelineLook {
    int playhead_x = 0;
    uint32_t tenths = 0;
    int current = 0;
    uint32_t span = 0;
    bool operator==(const TimelineLook&) const = default;
};

TimelineLook timeline_look(const OsdTimeline& t, int width, int height)
{
    TimelineLayout l = timeline_layout(width, height);
    TimelineLook look;
    look.span = timeline_span(t);
    look.playhead_x = layout_usable(l) ? playhead_column(l, look.span, t.now_ms) : 0;
    look.tenths = t.now_ms / 100;
    look.current = current_mark(t);
    return look;
}

bool same_marks(const std::vector<OsdTimelineMark>& a, const std::vector<OsdTimelineMark>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].ms != b[i].ms)
            return false;
    return true;
}

void draw_timeline(const Canvas& c)
{
    TimelineLayout l = timeline_layout(c.width, c.height);
    if (!layout_usable(l))
        return;
    const OsdTimeline& t = osd.timeline;
    uint32_t span = timeline_span(t);
    box(c, l.box_x, l.box_y, l.box_w, l.box_h);
    int head = playhead_column(l, span, t.now_ms);
    // Past what is known of a show of unknown length, a thin line.
    int known = timeline_x(l, span, timeline_known(t));
    fill(c, l.bar_x, l.bar_y, known - l.bar_x + 1, l.bar_h, bar_empty_color);
    fill(c, known + 1, l.bar_y + l.bar_h / 2 - 1, l.bar_x + l.bar_w - known - 1, 2, bar_empty_color);
    fill(c, l.bar_x, l.bar_y, head - l.bar_x, l.bar_h, bar_color);
    std::vector<OsdTimelineLabel> labels = timeline_labels(l, t);
    // A tick across the bar and just above it at each start; up to the
    // name's row beside a name that begins at it.
    for (const OsdTimelineMark& mark : t.marks) {
        int x = timeline_x(l, span, mark.ms);
        bool named = std::any_of(labels.begin(), labels.end(),
                                 [x](const OsdTimelineLabel& label) { return label.x == x + label_gap; });
        int top = named ? l.names_y + 2 : l.bar_y - timeline_gap;
        fill(c, x, top, 1, l.bar_y - top, tick_color);
        if (x > l.bar_x)
            fill(c, x, l.bar_y, 1, l.bar_h, notch_color);
    }
    for (const OsdTimelineLabel& label : labels)
        text(c, label.x, l.names_y, label.text, label.current ? text_color : dim_text_color);
    // The playhead: two white columns edged in black, standing out of the
    // bar above and below.
    fill(c, head - 2, l.bar_y - 3, 4, l.bar_h + 6, 0xFF000000);
    fill(c, head - 1, l.bar_y - 2, 2, l.bar_h + 4, text_color);
    text(c, l.bar_x, l.time_y, timeline_time_text(t), text_color);
}

bool message_up(uint64_t now_ms)
{
    // A message whose time has not started counts as up, whatever now_ms is.
    return osd.enabled && !osd.message.empty() && (!osd.message_timed || now_ms < osd.message_until_ms);
}

// --- the notices -------------------------------------------------------------------

bool notices_up(uint64_t now_ms)
{
    return osd.enabled && !osd.notices.empty() && !osd.help && !osd.box_up &&
           (!osd.notices_timed || now_ms < osd.notices_until_ms);
}

// Under the message (where one is up), across the width: each notice's
// lines broken to fit, as many as fit above the timeline's place.
void draw_notices(const Canvas& c, uint64_t now_ms)
{
    int y = pad;
    if (message_up(now_ms))
        y += osd_font_height + 2 * pad + (osd.bar >= 0 ? 6 + pad : 0) + pad;
    size_t columns = static_cast<size_t>(std::max((c.width - 4 * pad) / osd_font_width, 1));
    std::vector<std::string> lines;
    for (const std::string& notice : osd.notices)
        for (const std::string& line : broken_lines(notice, columns))
            lines.push_back(line);
    int room = std::max((timeline_layout(c.width, c.height).box_y - pad - y - 2 * pad) / line_height, 1);
    if (static_cast<int>(lines.size()) > room)
        lines.resize(static_cast<size_t>(room));
    size_t widest = 1;
    for (const std::string& line : lines)
        widest = std::max(widest, line.size());
    box(c, pad, y, static_cast<int>(widest) * osd_font_width + 2 * pad,
        static_cast<int>(lines.size()) * line_height + 2 * pad - 2);
    int row = y + pad;
    for (const std::string& line : lines) {
        text(c, 2 * pad, row, line, text_color);
        row += line_height;
    }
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

void osd_show_notice(const std::string& text)
{
    if (std::find(osd.notices.begin(), osd.notices.end(), text) != osd.notices.end())
        return;  // said again while up (a device tried again at a seek)
    osd.notices.push_back(text);
    osd.notices_timed = false;
    ++osd.generation;
}

std::vector<std::string> osd_notices(uint64_t now_ms)
{
    osd_visible(now_ms);
    return osd.notices;
}

void osd_show_badge(const std::string& text)
{
    if (osd.badge != text) {
        osd.badge = text;
        ++osd.generation;
    }
}

void osd_hide_badge()
{
    osd_show_badge("");
}

std::string osd_badge()
{
    return osd.badge;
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

void osd_show_timeline(const OsdTimeline& timeline)
{
    bool changed = !osd.timeline_up || osd.timeline.length_ms != timeline.length_ms || !same_marks(osd.timeline.marks, timeline.marks) ||
                   !(timeline_look(osd.timeline, osd.drawn_width, osd.drawn_height) ==
                     timeline_look(timeline, osd.drawn_width, osd.drawn_height));
    osd.timeline = timeline;
    osd.timeline_up = true;
    osd.timeline_timed = false;
    if (changed)
        ++osd.generation;
}

void osd_set_timeline_time(uint32_t now_ms)
{
    if (osd.timeline.now_ms == now_ms)
        return;
    TimelineLook before = timeline_look(osd.timeline, osd.drawn_width, osd.drawn_height);
    osd.timeline.now_ms = now_ms;
    if (osd.timeline_up && !(timeline_look(osd.timeline, osd.drawn_width, osd.drawn_height) == before))
        ++osd.generation;
}

void osd_hide_timeline()
{
    if (osd.timeline_up) {
        osd.timeline_up = false;
        ++osd.generation;
    }
}

void osd_show_box(const std::string& caption, const std::string& text, uint64_t closes_at_ms)
{
    osd.box_up = true;
    osd.box_caption = caption;
    osd.box_text = text;
    osd.box_closes_at_ms = closes_at_ms;
    osd.box_seconds_left = 0;
    ++osd.generation;
}

void osd_hide_box()
{
    if (osd.box_up) {
        osd.box_up = false;
        ++osd.generation;
    }
}

bool osd_box_shown()
{
    return osd.box_up;
}

std::vector<std::string> osd_box_lines(uint64_t now_ms, int width, int height)
{
    if (!osd.box_up)
        return {};
    BoxRows rows = box_rows(now_ms, width, height);
    std::vector<std::string> lines = {rows.caption};
    lines.insert(lines.end(), rows.text.begin(), rows.text.end());
    lines.insert(lines.end(), rows.answer.begin(), rows.answer.end());
    if (!rows.left.empty())
        lines.push_back(rows.left);
    return lines;
}

bool osd_timeline_shown(uint64_t now_ms)
{
    osd_visible(now_ms);
    return timeline_up(now_ms);
}

bool osd_visible(uint64_t now_ms)
{
    if (!osd.message.empty() && !osd.message_timed) {
        osd.message_timed = true;
        osd.message_until_ms = now_ms + osd_message_ms;
    }
    if (!osd.message.empty() && osd.message_timed && now_ms >= osd.message_until_ms) {
        osd.message.clear();
        ++osd.generation;
    }
    if (osd.timeline_up && !osd.timeline.pinned) {
        if (!osd.timeline_timed) {
            osd.timeline_timed = true;
            osd.timeline_until_ms = now_ms + osd_message_ms;
        } else if (now_ms >= osd.timeline_until_ms) {
            osd.timeline_up = false;
            ++osd.generation;
        }
    }
    if (!osd.notices.empty() && !osd.notices_timed && osd.enabled && !osd.help && !osd.box_up) {
        osd.notices_timed = true;
        osd.notices_until_ms = now_ms + osd_notice_ms;
    }
    if (!osd.notices.empty() && osd.notices_timed && now_ms >= osd.notices_until_ms) {
        osd.notices.clear();
        ++osd.generation;
    }
    if (osd.box_up && box_seconds_left(now_ms) != osd.box_seconds_left) {
        osd.box_seconds_left = box_seconds_left(now_ms);
        ++osd.generation;
    }
    return osd.box_up || message_up(now_ms) || notices_up(now_ms) || badge_up() || osd.help || osd.progress || timeline_up(now_ms);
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

OsdOverlaySize osd_overlay_size(int output_width, int output_height)
{
    OsdOverlaySize size;
    size.scale = osd_scale_for(output_width, output_height);
    size.width = (output_width + size.scale - 1) / size.scale;
    size.height = (output_height + size.scale - 1) / size.scale;
    return size;
}

void osd_overlay_point(int x, int y, int window_width, int window_height, int output_width, int output_height,
                       int* overlay_x, int* overlay_y)
{
    int64_t output_x = window_width > 0 ? static_cast<int64_t>(x) * output_width / window_width : x;
    int64_t output_y = window_height > 0 ? static_cast<int64_t>(y) * output_height / window_height : y;
    int scale = osd_scale_for(output_width, output_height);
    // Floor division: a point left of or above the window stays outside.
    *overlay_x = static_cast<int>(output_x >= 0 ? output_x / scale : (output_x - scale + 1) / scale);
    *overlay_y = static_cast<int>(output_y >= 0 ? output_y / scale : (output_y - scale + 1) / scale);
}

bool osd_timeline_time_at(uint64_t now_ms, int x, int y, int width, int height, uint32_t* ms)
{
    if (!osd_timeline_shown(now_ms))
        return false;
    TimelineLayout l = timeline_layout(width, height);
    if (!layout_usable(l) || x < l.bar_x - hit_margin || x >= l.bar_x + l.bar_w + hit_margin ||
        y < l.bar_y - hit_margin || y >= l.bar_y + l.bar_h + hit_margin)
        return false;
    *ms = timeline_ms(l, timeline_span(osd.timeline), x);
    return true;
}

uint32_t osd_timeline_time_along(int x, int width, int height)
{
    TimelineLayout l = timeline_layout(width, height);
    return layout_usable(l) ? timeline_ms(l, timeline_span(osd.timeline), x) : 0;
}

std::vector<OsdTimelineLabel> osd_timeline_labels(int width, int height)
{
    TimelineLayout l = timeline_layout(width, height);
    if (!layout_usable(l))
        return {};
    return timeline_labels(l, osd.timeline);
}

void osd_draw(uint64_t now_ms, uint32_t* pixels, int width, int height, int pitch)
{
    Canvas c = {pixels, width, height, pitch};
    fill(c, 0, 0, width, height, 0);
    osd.drawn_width = width;
    osd.drawn_height = height;
    if (osd.box_up) {
        draw_box(c, now_ms);
        return;
    }
    if (timeline_up(now_ms))
        draw_timeline(c);
    if (message_up(now_ms))
        draw_message(c);
    if (notices_up(now_ms))
        draw_notices(c, now_ms);
    if (badge_up())
        draw_badge(c);
    if (osd.progress)
        draw_progress(c);
    if (osd.help)
        draw_help(c);
}

OsdContent osd_content(uint64_t now_ms)
{
    osd_visible(now_ms);
    OsdContent content;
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
    content.timeline_up = timeline_up(now_ms);
    if (content.timeline_up)
        content.timeline = osd.timeline;
    return content;
}

void reset_osd()
{
    osd = Osd();
}
