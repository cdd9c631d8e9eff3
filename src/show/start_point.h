// Where a show starts, and the text forms --start (and the page's t=) take:
//   SCENE        a scene's first frame: its name in any case, or its number
//                1 to 8 (a plain number is always a scene number)
//   TIME         a time of the whole show: M:SS, M:SS.fff, H:MM:SS,
//                H:MM:SS.fff, or seconds with an s, S.fffs or S.fff s
//                (2:57, 1:23.5, 1:02:03, 177.5s, 12 s); M and H take any
//                number of digits, SS and MM are two digits up to 59
//   SCENE+OFFSET that scene's first frame and then OFFSET: seconds with or
//                without the s, or any of the times above (tunnel+10,
//                tunnel+10s, 3+2.5, closing+1:05)
// Times are whole milliseconds: at most three digits after the point (more
// are refused, not rounded), and at most what 32 bits of ms hold
// (1193:02:47.295).
#pragma once

#include <cstdint>
#include <string>

// Where a show starts: at a scene's first frame, that plus some seconds, or a time of the whole show.
struct StartPoint {
    int scene = 0;           // 1..8: from that scene's start; 0: from the show's start
    uint32_t offset_ms = 0;  // after that start
    bool given = false;      // false: play from the start as usual
};

// Parses what --start (and the page's #t= / ?t=) takes. False with a one-line reason that says what is accepted:
// `--start "TEXT": why; --start takes ...` with an example of each form.
bool parse_start_point(const std::string& text, StartPoint* point, std::string* error);

// The point as the logs and messages name it: "tunnel", "tunnel+10 s", "tunnel+2.5 s", "2:57.000",
// "1:02:03.000"; each reads back through parse_start_point as the same point. A point not given is the
// show's start, "0:00.000".
std::string start_point_text(const StartPoint& point);
