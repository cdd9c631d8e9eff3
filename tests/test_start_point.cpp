// What --start takes: a scene, a time of the show or a scene plus seconds,
// read into a StartPoint, and the point's text that reads back the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "show/options.h"
#include "show/start_point.h"

namespace {

// The part of every refusal that says what --start takes.
const char* const what_it_takes =
    "--start takes a scene (tunnel or 3), a time of the show (2:57, 1:23.5 or 177.5s) or a scene plus "
    "seconds (tunnel+10 or closing+1:05)";

// Each text goes through parse_start_point on its own, and the three fields of the point it fills
// are compared with the row. A wrong value is reported and the loop goes on, but a refused text
// ends the test there, because ASSERT_TRUE returns from it and later rows are not tried.
TEST(StartPoint, ReadsEachForm)
{
    // Scene 0 stands for a time counted from the start of the whole show; 1 to 8 are the scenes,
    // and then offset_ms counts from that scene's own start.
    struct Case {
        const char* text;
        int scene;
        uint32_t offset_ms;
    };
    // Digits after the point are a decimal fraction, not a count of milliseconds: "1:23.05" is
    // 60000 + 23000 + 50 = 83050, while "1:23.5" is 83500. The largest row is 1193 * 3600 + 2 * 60
    // + 47 = 4294967 seconds plus 295 ms, which is 4294967295, the top of uint32_t.
    const Case cases[] = {
        // Scenes, by name in any case and by number.
        {"title", 1, 0},
        {"tunnel", 3, 0},
        {"TUNNEL", 3, 0},
        {"Rotating-Texture", 4, 0},
        {"closing", 8, 0},
        {"1", 1, 0},
        {"5", 5, 0},
        {"8", 8, 0},
        // Times of the whole show.
        {"2:57", 0, 177000},
        {"0:00", 0, 0},
        {"1:23.5", 0, 83500},
        {"1:23.05", 0, 83050},
        {"0:00.001", 0, 1},
        {"0:59.999", 0, 59999},
        {"75:00", 0, 4500000},
        {"1:02:03", 0, 3723000},
        {"1:02:03.250", 0, 3723250},
        {"0:00:00.5", 0, 500},
        {"177.5s", 0, 177500},
        {"0.5s", 0, 500},
        {"12s", 0, 12000},
        {"12 s", 0, 12000},
        {"12S", 0, 12000},
        {"0s", 0, 0},
        {"007s", 0, 7000},
        // The latest time 32 bits of ms hold, in both forms.
        {"1193:02:47.295", 0, 4294967295u},
        {"4294967.295s", 0, 4294967295u},
        // A scene plus seconds, or plus a time.
        {"tunnel+10", 3, 10000},
        {"tunnel+10s", 3, 10000},
        {"tunnel+10 s", 3, 10000},
        {"3+2.5", 3, 2500},
        {"3+2.5s", 3, 2500},
        {"closing+1:05", 8, 65000},
        {"closing+1:05.125", 8, 65125},
        {"Gallery+0:00:01", 2, 1000},
        {"window+0.001", 7, 1},
        {"tunnel+0", 3, 0},
        {"8+4294967.295", 8, 4294967295u},
    };
    for (const Case& c : cases) {
        StartPoint point;
        std::string error;
        ASSERT_TRUE(parse_start_point(c.text, &point, &error)) << c.text << ": " << error;
        // The flag has to be set even where the offset is 0, as for "0s" or "title": the offset
        // alone cannot tell a start asked for at zero from none asked for.
        EXPECT_TRUE(point.given) << c.text;
        EXPECT_EQ(point.scene, c.scene) << c.text;
        EXPECT_EQ(point.offset_ms, c.offset_ms) << c.text;
    }
}

// Every refusal must have the same build: the option with the text quoted as typed, then the
// particular reason, then the full list of accepted forms, all on one line. The loop checks these
// pieces separately, so a reworded reason fails only the rows that quote it.
TEST(StartPoint, RefusesWithWhyAndWhatItTakes)
{
    // The reason is looked for anywhere in the message, so a row may quote just a part of it.
    // Where several rows share a reason, the first usually quotes more of it and the later ones a
    // shorter piece.
    struct Case {
        const char* text;
        const char* why;
    };
    // The hints are worked out from the number typed: "90" is offered as 1:30 or 90s, and "2.5" as
    // 0:02.5 or 2.5s. The rows past the limit also guard against wrapping: 4294968 seconds are
    // 4294968000 ms, which cut to 32 bits would pass as a start of 704 ms. The rows with twenty or
    // more nines do not fit 64 bits either, and must get the same answer.
    const Case cases[] = {
        {"", "nothing given"},
        // Plain numbers are scene numbers: outside 1 to 8 the hint gives both time forms.
        {"12", "scenes are numbered 1 to 8, and a time needs a colon or s: 0:12 or 12s"},
        {"0", "a time needs a colon or s: 0:00 or 0s"},
        {"9", "0:09 or 9s"},
        {"90", "1:30 or 90s"},
        {"2.5", "a time needs a colon or s: 0:02.5 or 2.5s"},
        {"03", "scenes are numbered 1 to 8"},
        // Negative.
        {"-5s", "a time cannot be negative"},
        {"-1:00", "a time cannot be negative"},
        {"tunnel+-1", "the seconds after a + cannot be negative"},
        // Not a time.
        {"1:5", "a time is M:SS, M:SS.fff, H:MM:SS or H:MM:SS.fff"},
        {"1:005", "a time is M:SS"},
        {":30", "a time is M:SS"},
        {"1:30:", "a time is M:SS"},
        {"1::30", "a time is M:SS"},
        {"1:2:30", "a time is M:SS"},
        {"1:00:00:00", "a time is M:SS"},
        {"1:30x", "a time is M:SS"},
        {"1:30s", "a time is M:SS"},
        {"1:30.", "a point needs digits after it"},
        {"12x", "a time needs a colon or s"},
        {"5.s", "a point needs digits after it"},
        {".5s", "seconds start with a digit (0.5s)"},
        {"1.2.3s", "seconds are digits"},
        {"12  s", "seconds are digits"},
        {"5e3s", "seconds are digits"},
        // Seconds or minutes past 59 after a colon.
        {"1:60", "seconds after a colon go up to 59"},
        {"0:99.5", "seconds after a colon go up to 59"},
        {"1:60:00", "minutes between two colons go up to 59"},
        // More than whole milliseconds.
        {"1:23.4567", "times are whole milliseconds: at most three digits after the point"},
        {"0.0001s", "at most three digits after the point"},
        {"tunnel+1.5000", "at most three digits after the point"},
        // Past what 32 bits of ms hold, by one ms and by far.
        {"1193:02:47.296", "the latest start is 1193:02:47.295"},
        {"4294967.296s", "the latest start is 1193:02:47.295"},
        {"99999999999999999999999:00", "the latest start is 1193:02:47.295"},
        {"99999999999999999999:00:00", "the latest start is 1193:02:47.295"},
        {"closing+4294968", "the latest start is 1193:02:47.295"},
        // A + without seconds or without a scene.
        {"tunnel+", "a + needs seconds after it (tunnel+10)"},
        {"+10", "a + needs a scene before it (tunnel+10)"},
        {"tunnel+s", "seconds are digits"},
        {"tunnel+ten", "after a + come seconds (10, 2.5 or 10s) or a time (1:05)"},
        {"tunnel+10+5", "after a + come seconds"},
        {"tunnel+10m", "after a + come seconds"},
        {"9+10", "scenes are numbered 1 to 8"},
        // Unknown scenes are answered with the scenes' names.
        {"tunel", "no scene is called \"tunel\" (title, gallery, tunnel, rotating-texture, glyph-tunnel, object, "
                  "window or closing)"},
        {"tunel+10", "no scene is called \"tunel\""},
        {" tunnel", "no scene is called \" tunnel\""},
        {"tunnel ", "no scene is called \"tunnel \""},
        {"rotating texture", "no scene is called"},
    };
    for (const Case& c : cases) {
        StartPoint point;
        // Values that no default would give, so that a parser that clears or half fills the point
        // before it refuses is caught below. The flag keeps its default, false, and must still be
        // false afterwards.
        point.scene = 6;
        point.offset_ms = 1234;
        std::string error;
        EXPECT_FALSE(parse_start_point(c.text, &point, &error)) << "\"" << c.text << "\"";
        // With a start position of 0, rfind can match only at the very beginning, so this is a
        // test for a prefix. It also shows that the text is quoted unchanged, empty or with its
        // spaces.
        EXPECT_EQ(error.rfind(std::string("--start \"") + c.text + "\": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << "\"" << c.text << "\": " << error;
        EXPECT_NE(error.find(what_it_takes), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        // A refusal leaves the point as it was.
        EXPECT_EQ(point.scene, 6) << c.text;
        EXPECT_EQ(point.offset_ms, 1234u) << c.text;
        EXPECT_FALSE(point.given) << c.text;
    }
}

// Checks both directions against a fixed text: the point must give exactly this text, and this
// text must give the point back. Changing the format of start_point_text therefore also needs
// parse_start_point to accept the new form.
TEST(StartPoint, TextNamesThePointAndReadsBackTheSame)
{
    struct Case {
        StartPoint point;
        const char* text;
    };
    // The two kinds of point are written differently. After a scene come plain seconds without
    // trailing zeros, even past a minute (65125 gives 65.125 s, 10 gives 0.01 s), and an offset of
    // 0 leaves the name alone. A time of the show keeps three decimals, and hours appear only from
    // 3600000 ms on: one millisecond less is 59:59.999.
    const Case cases[] = {
        {{3, 0, true}, "tunnel"},
        {{1, 0, true}, "title"},
        {{4, 0, true}, "rotating-texture"},
        {{3, 10000, true}, "tunnel+10 s"},
        {{3, 2500, true}, "tunnel+2.5 s"},
        {{8, 65125, true}, "closing+65.125 s"},
        {{7, 1, true}, "window+0.001 s"},
        {{2, 10, true}, "gallery+0.01 s"},
        {{0, 177000, true}, "2:57.000"},
        {{0, 83500, true}, "1:23.500"},
        {{0, 5, true}, "0:00.005"},
        {{0, 0, true}, "0:00.000"},
        {{0, 3599999, true}, "59:59.999"},
        {{0, 3600000, true}, "1:00:00.000"},
        {{0, 3723250, true}, "1:02:03.250"},
        {{0, 4294967295u, true}, "1193:02:47.295"},
        {{8, 4294967295u, true}, "closing+4294967.295 s"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(start_point_text(c.point), c.text);
        StartPoint back;
        std::string error;
        ASSERT_TRUE(parse_start_point(c.text, &back, &error)) << c.text << ": " << error;
        EXPECT_TRUE(back.given) << c.text;
        EXPECT_EQ(back.scene, c.point.scene) << c.text;
        EXPECT_EQ(back.offset_ms, c.point.offset_ms) << c.text;
    }
    // A point not given is the show's start.
    EXPECT_EQ(start_point_text(StartPoint{}), "0:00.000");
}

// Starts from what a user may type rather than from a finished point, so the text written may
// differ from the text read: "closing+1:05" is 65000 ms into scene 8 and comes back as "closing+65
// s", and "6" comes back as "object".
TEST(StartPoint, EveryAcceptedFormReadsBackThroughItsText)
{
    const char* const texts[] = {"glyph-tunnel", "6", "2:57", "1:23.5", "1:02:03.25", "177.5s", "0.5s",
                                 "tunnel+10", "3+2.5", "closing+1:05", "object+0:00:00.001", "OBJECT+59.999s"};
    for (const char* text : texts) {
        StartPoint point, back;
        std::string error;
        ASSERT_TRUE(parse_start_point(text, &point, &error)) << text << ": " << error;
        std::string named = start_point_text(point);
        ASSERT_TRUE(parse_start_point(named, &back, &error)) << text << " as " << named << ": " << error;
        EXPECT_EQ(back.scene, point.scene) << text << " as " << named;
        EXPECT_EQ(back.offset_ms, point.offset_ms) << text << " as " << named;
        // Writing the point that was read back must give the same text again, so one pass through
        // the parser is enough to reach the settled form.
        EXPECT_EQ(start_point_text(back), named);
    }
}

// The command line keeps the point, and the scene alone where the rest of
// the show looks for it.
TEST(StartPoint, TheCommandLineFillsTheShowSettings)
{
    // The arguments are listed without the program's name, which the loop puts in front.
    struct Case {
        std::vector<const char*> args;
        int scene;
        uint32_t offset_ms;
    };
    const Case cases[] = {
        {{"--start", "1:23.5"}, 0, 83500},
        {{"--start", "tunnel+10"}, 3, 10000},
        {{"--start", "tunnel"}, 3, 0},
        {{"--start=5"}, 5, 0},
        {{"--start", "tunnel+0"}, 3, 0},
        {{"--headless", "--start=closing+1:05", "--seconds", "2"}, 8, 65000},
        // The last --start counts, its scene included.
        {{"--start", "tunnel", "--start", "2:57"}, 0, 177000},
        {{"--start", "2:57", "--start", "GALLERY"}, 2, 0},
    };
    for (const Case& c : cases) {
        // The rows are const, so the arguments are copied before the name goes in. Only the
        // pointers are copied; they still point at string literals, so parse_options must not
        // write through the char** it gets from the const_cast.
        std::vector<const char*> args = c.args;
        args.insert(args.begin(), "brovanel");
        Options options;
        std::string error;
        ASSERT_TRUE(parse_options(static_cast<int>(args.size()), const_cast<char**>(args.data()), &options, &error))
            << c.args.back() << ": " << error;
        EXPECT_TRUE(options.show.start.given) << c.args.back();
        // In the row with "tunnel" and then "2:57" this must be 0. If the second option changed
        // only the offset, the scene would stay 3 and the show would start 177 seconds into the
        // tunnel.
        EXPECT_EQ(options.show.start.scene, c.scene) << c.args.back();
        EXPECT_EQ(options.show.start.offset_ms, c.offset_ms) << c.args.back();
    }
    // Without --start the show starts at its start.
    const char* plain[] = {"brovanel", "--headless"};
    Options options;
    std::string error;
    ASSERT_TRUE(parse_options(2, const_cast<char**>(plain), &options, &error)) << error;
    // The flag is what separates this from "--start 0:00", which gives scene 0 and offset 0 as
    // well.
    EXPECT_FALSE(options.show.start.given);
    // A refused --start is the option's error, with what it takes.
    const char* bad[] = {"brovanel", "--start", "12"};
    EXPECT_FALSE(parse_options(3, const_cast<char**>(bad), &options, &error));
    // The message must begin with the parser's own words, with nothing put before them, and "; "
    // must divide the reason from the list of forms.
    EXPECT_EQ(error.rfind("--start \"12\": scenes are numbered 1 to 8, and a time needs a colon or s: 0:12 or 12s; ", 0),
              0u)
        << error;
    EXPECT_NE(error.find(what_it_takes), std::string::npos) << error;
}

}  // namespace
