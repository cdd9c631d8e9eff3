// Settings that stay: the file's text read and written, where it lives,
// how the command line overrides it, and damaged files that only warn.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/settings.h"
#include "platform/config_file.h"
#include "show/options.h"
#include "support_data.h"

namespace {

// True when the two hold the same settings, which the tests below use in place of an operator. The
// place is compared only when one is set: window_placed must match first, so testing a's flag is
// enough, and leftover coordinates of a centred window make no difference. A new field has to be
// added here and in describe, or its loss on the way through the file goes unnoticed.
bool same(const Settings& a, const Settings& b)
{
    return a.size == b.size && a.fullscreen == b.fullscreen && a.aspect == b.aspect &&
           a.integer_scale == b.integer_scale && a.volume == b.volume && a.muted == b.muted &&
           a.window_width == b.window_width && a.window_height == b.window_height &&
           a.window_placed == b.window_placed && (!a.window_placed || (a.window_x == b.window_x && a.window_y == b.window_y));
}

// Text for failure messages only. It prints window_x and window_y for a centred window too,
// although same ignores them there, and the aspect as its enumerator's number.
std::string describe(const Settings& s)
{
    std::ostringstream out;
    out << "size " << s.size << " fullscreen " << s.fullscreen << " aspect " << static_cast<int>(s.aspect)
        << " integer " << s.integer_scale << " volume " << s.volume << " muted " << s.muted << " window "
        << s.window_width << "x" << s.window_height << (s.window_placed ? " at " : " centred ") << s.window_x << ","
        << s.window_y;
    return out.str();
}

// A file that is missing or cannot be opened gives an empty string, just as an empty file does.
// The test of a first start relies on this to see that nothing has been written yet.
std::string text_of(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces what the file held. The temporary stream closes at the end of the statement, so the
// text can be read back as soon as this returns. The folder must exist, and a failure to write is
// not reported here.
void write_text(const std::string& path, const std::string& text)
{
    std::ofstream(path) << text;
}

// An environment variable set for one scope, as it was afterwards.
struct ScopedEnv {
    std::string name;
    bool had = false;
    std::string old;
    ScopedEnv(const char* n, const char* value) : name(n)
    {
        // The old value is copied into a string before the variable changes, because a later
        // setenv or unsetenv may invalidate the pointer getenv returned.
        const char* v = std::getenv(n);
        // Tells a variable that was unset from one set to an empty text; old is empty in both
        // cases.
        had = v != nullptr;
        old = v ? v : "";
        // A null value unsets the variable for the scope, while "" sets it to an empty text, which
        // the XDG test needs as a case of its own.
        if (value)
            setenv(n, value, 1);
        else
            unsetenv(n);
    }
    ~ScopedEnv()
    {
        if (had)
            setenv(name.c_str(), old.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

// Each case goes through format_settings and parse_settings in memory, with no file involved, and
// must come back equal and without a warning. The first case stays at the defaults and the others
// change one or more values.
TEST(Settings, EveryValueOfEveryKeyIsWrittenAndReadBack)
{
    std::vector<Settings> cases(10);
    cases[1].size = 640;
    cases[2].size = 320;
    cases[2].fullscreen = false;
    cases[3].aspect = PictureAspect::square;
    cases[3].integer_scale = true;
    cases[4].volume = 0;
    // The values follow the order of the fields: size, fullscreen, aspect, integer scale, volume,
    // muted, window width and height, placed, x, y. Those left out, here from muted on, keep their
    // defaults, so a field inserted in the middle would shift every such list in this file.
    cases[5] = {320, false, PictureAspect::square, true, 55};
    cases[6].muted = true;
    // A window resized and moved: its size and place; one sized only (a
    // place of its own is then centred), one off the first screen's left.
    cases[7] = {640, false, PictureAspect::four_three, false, 70, true, 1000, 700, true, 120, 45};
    cases[8].window_width = 321;
    cases[8].window_height = 16384;
    cases[9] = {0, false, PictureAspect::four_three, false, 100, false, 800, 600, true, -1280, -5};
    for (const Settings& s : cases) {
        std::vector<std::string> warnings;
        Settings back = parse_settings(format_settings(s), &warnings);
        EXPECT_TRUE(same(back, s)) << describe(s) << " came back as " << describe(back) << "\n"
                                   << format_settings(s);
        // The message is evaluated only when the check fails, so front() is never asked of an
        // empty list.
        EXPECT_TRUE(warnings.empty()) << warnings.front();
    }
}

TEST(Settings, DamagedLinesAreNamedAndLeaveTheirDefaults)
{
    struct Case {
        const char* text;
        Settings expected;
        std::vector<std::string> warnings;  // the start of each, in order
    };
    Settings defaults;
    Settings small = defaults;
    small.size = 320;
    Settings quiet = defaults;
    quiet.volume = 30;
    Settings windowed_quiet = quiet;
    windowed_quiet.fullscreen = false;
    const Case cases[] = {
        {"", defaults, {}},
        {"# only a comment\n\n   \n", defaults, {}},
        {"  size   =   320x200   # the small one\r\n", small, {}},
        {"volume=30", quiet, {}},
        {"size = 1024x768\nvolume = 30\n", quiet, {"line 1 \"size = 1024x768\": size takes 640x480, 320x200 or ask"}},
        {"volume = 101\n", defaults, {"line 1 \"volume = 101\": volume takes a whole number from 0 to 100"}},
        {"volume = -5\nvolume = 30\n", quiet, {"line 1 \"volume = -5\": volume takes"}},
        {"volume = 30\nfullscreen = maybe\n", quiet, {"line 2 \"fullscreen = maybe\": fullscreen takes yes or no"}},
        {"\nwindow = yes\nfullscreen = no\nvolume = 30\n", windowed_quiet,
         {"line 2 \"window = yes\": unknown key \"window\""}},
        {"volume 30\nsize = 320x200\n", small, {"line 1 \"volume 30\": not \"key = value\""}},
        {"aspect = 16:9\ninteger-scale = 1\n", defaults,
         {"line 1 \"aspect = 16:9\": aspect takes 4:3 or square", "line 2 \"integer-scale = 1\": integer-scale takes"}},
        {"\x89PNG\r\n\x1a\nbinary\xff\n", defaults, {"line 1 ", "line 2 ", "line 3 "}},
        {"muted = maybe\nvolume = 30\n", quiet, {"line 1 \"muted = maybe\": muted takes yes or no"}},
        {"window-size = 1000\nwindow-size = 99x700\nwindow-size = 1000x70000\nwindow-size = axb\n", defaults,
         {"line 1 \"window-size = 1000\": window-size takes WxH", "line 2 ", "line 3 ", "line 4 "}},
        {"window-position = 10\nwindow-position = 10;20\nwindow-position = 99999,0\n", defaults,
         {"line 1 \"window-position = 10\": window-position takes X,Y", "line 2 ", "line 3 "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> warnings;
        Settings got = parse_settings(c.text, &warnings);
        EXPECT_TRUE(same(got, c.expected)) << describe(got);
        // An assertion, not an expectation: the loop below indexes both lists by the same i and
        // would run past the end of the shorter one.
        ASSERT_EQ(warnings.size(), c.warnings.size());
        for (size_t i = 0; i < warnings.size(); ++i)
            EXPECT_EQ(warnings[i].rfind(c.warnings[i], 0), 0u) << warnings[i];
    }
}

TEST(Settings, TheFileIsFoundByTheXdgRules)
{
    struct Case {
        // Null leaves the variable unset. An empty text is a separate case that must give the same
        // path as an unset one.
        const char* xdg;
        const char* home;
        const char* path;
    };
    const Case cases[] = {
        {"/cfg", "/home/a", "/cfg/brovanel/brovanel.conf"},
        {nullptr, "/home/a", "/home/a/.config/brovanel/brovanel.conf"},
        {"", "/home/a", "/home/a/.config/brovanel/brovanel.conf"},
        {"relative/cfg", "/home/a", "/home/a/.config/brovanel/brovanel.conf"},  // not absolute: ignored
        {nullptr, nullptr, ""},
        {"/cfg", nullptr, "/cfg/brovanel/brovanel.conf"},
    };
    for (const Case& c : cases) {
        // Both variables live for one pass of the loop, so the real environment is back before the
        // next row and after the test.
        ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(config_file_path(), c.path) << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
    }
}

// The settings as a run on screen takes them: the file under the command line.
Options options_from(const Settings& settings, std::vector<const char*> args, std::string* error)
{
    // The parser takes an argument list shaped like main's, whose first entry is the program's
    // name. The list is passed by value, so the caller's table is not changed.
    args.insert(args.begin(), "brovanel");
    Options options;
    EXPECT_TRUE(parse_command_line(static_cast<int>(args.size()), const_cast<char**>(args.data()), &options, error))
        << *error;
    // The order matters. The command line is parsed first so that the file fills in only what it
    // left open, and the check comes last because the file can decide whether a combination holds:
    // "--scale 2" alone is accepted when the file asks for a window.
    apply_settings(settings, &options);
    if (!check_options(options, error))
        options.help = true;  // marks the refusal for the table
    // On a refusal help is set and error holds the reason. No row of the table may therefore pass
    // an option that sets help itself.
    return options;
}

TEST(Settings, TheCommandLineOverridesTheFile)
{
    // Size, fullscreen, aspect and integer scale all differ from what the headless rows expect, so
    // a value that leaked from the file into a headless run would show.
    Settings kept = {320, false, PictureAspect::square, true, 40};
    struct Case {
        std::vector<const char*> args;
        int size;
        bool fullscreen;
        PictureAspect aspect;
        bool integer_scale;
        // When true, the columns before it are not compared. "--fullscreen --scale 2" is such a
        // row: the command line overrides the file's window, which leaves --scale without one.
        bool refused;
    };
    const Case cases[] = {
        {{}, 320, false, PictureAspect::square, true, false},
        {{"--size", "640x480"}, 640, false, PictureAspect::square, true, false},
        {{"--fullscreen"}, 320, true, PictureAspect::square, true, false},
        {{"--aspect", "4:3"}, 320, false, PictureAspect::four_three, true, false},
        {{"--window", "--scale", "2"}, 320, false, PictureAspect::square, true, false},
        // The file's window makes --scale meaningful without --window.
        {{"--scale", "2"}, 320, false, PictureAspect::square, true, false},
        {{"--fullscreen", "--scale", "2"}, 320, true, PictureAspect::square, true, true},
        {{"--window", "--fullscreen"}, 320, true, PictureAspect::square, true, true},
        // Headless runs take nothing from the file: every run gives the same show.
        {{"--headless"}, 0, true, PictureAspect::four_three, false, false},
        {{"--digest", "x.txt"}, 0, true, PictureAspect::four_three, false, false},
    };
    {
        // The kept window's size counts unless --scale sizes the window;
        // its place counts either way.
        Settings window = kept;
        window.window_width = 1000;
        window.window_height = 700;
        window.window_placed = true;
        window.window_x = 30;
        window.window_y = 20;
        std::string error;
        Options plain = options_from(window, {}, &error);
        EXPECT_EQ(plain.display.window_width, 1000);
        EXPECT_EQ(plain.display.window_height, 700);
        EXPECT_TRUE(plain.display.window_placed);
        EXPECT_EQ(plain.display.window_x, 30);
        Options scaled = options_from(window, {"--scale", "2"}, &error);
        // With --scale the kept width of 1000 is not taken over and the field stays 0, while the
        // kept place, 30,20, still is.
        EXPECT_EQ(scaled.display.window_width, 0);
        EXPECT_TRUE(scaled.display.window_placed);
        EXPECT_EQ(scaled.display.window_y, 20);
    }
    for (const Case& c : cases) {
        std::string trace;
        for (const char* a : c.args)
            trace += std::string(a) + " ";
        SCOPED_TRACE(trace);
        std::string error;
        Options o = options_from(kept, c.args, &error);
        EXPECT_EQ(o.help, c.refused) << error;
        if (c.refused)
            continue;
        EXPECT_EQ(o.show.size, c.size);
        EXPECT_EQ(o.display.fullscreen, c.fullscreen);
        EXPECT_EQ(o.display.aspect, c.aspect);
        EXPECT_EQ(o.display.integer_scale, c.integer_scale);
    }
}

// Follows one file through a first start, a change of every setting, a second start and a run that
// keeps nothing. load_settings names the file that the remember functions write to, and
// reset_settings ends that.
TEST(Settings, ChangesAreWrittenAtOnceAndReadAtTheNextStart)
{
    std::string folder = support_data::make_scratch_folder();
    // The folders are made on the first write.
    std::string path = folder + "/config/brovanel/brovanel.conf";
    // The file does not exist yet. That is no error: the defaults apply and later changes will be
    // kept at this path.
    load_settings(path);
    EXPECT_TRUE(settings_kept());
    EXPECT_TRUE(same(stored_settings(), Settings()));
    EXPECT_EQ(text_of(path), "") << "nothing is written before a change";
    remember_size(320);
    remember_volume(60);
    remember_fullscreen(false);
    remember_aspect(PictureAspect::square);
    remember_integer_scale(true);
    remember_muted(true);
    // The place comes first here and the size second, the reverse of the order in Settings:
    // -300,40 are the last two values of expected.
    remember_window(-300, 40, 1000, 700);
    std::vector<std::string> warnings;
    Settings written = parse_settings(text_of(path), &warnings);
    EXPECT_TRUE(warnings.empty());
    Settings expected = {320, false, PictureAspect::square, true, 60, true, 1000, 700, true, -300, 40};
    EXPECT_TRUE(same(written, expected)) << text_of(path);

    load_settings(path);  // the next start
    EXPECT_TRUE(same(stored_settings(), expected)) << describe(stored_settings());
    reset_settings();
    // Without load_settings (--no-config, headless) nothing is written.
    remember_volume(10);
    // The file must still say volume 60, not the 10 remembered after the reset.
    EXPECT_TRUE(same(parse_settings(text_of(path), &warnings), expected));
}

// The rows leave damaged.conf and the folder named folder.conf behind in the scratch folder, and
// the steps after the loop use both, so neither the names nor the rows can be changed alone.
TEST(Settings, ADamagedOrUnreadableFileWarnsAndPlaysWithTheDefaults)
{
    std::string folder = support_data::make_scratch_folder();
    struct Case {
        const char* name;
        bool folder_in_place;
        // Null means that no file is made at all.
        const char* text;
        Settings expected;
        // An empty text means that no warning may be returned: a missing file is the normal first
        // start.
        const char* warning;  // part of the one warning returned
    };
    Settings quiet;
    quiet.volume = 20;
    const Case cases[] = {
        {"damaged.conf", false, "volume = 20\nsize = huge\n", quiet, "damaged.conf line 2 \"size = huge\": size takes"},
        {"folder.conf", true, "", Settings(), "folder.conf: it is a folder; the default settings are used"},
        {"missing.conf", false, nullptr, Settings(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = folder + "/" + c.name;
        if (c.folder_in_place)
            mkdir(path.c_str(), 0700);
        else if (c.text)
            write_text(path, c.text);
        // The warnings are returned for main to print: nothing is said here.
        testing::internal::CaptureStderr();
        std::vector<std::string> warnings = load_settings(path);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_TRUE(same(stored_settings(), c.expected)) << describe(stored_settings());
        if (c.warning[0]) {
            // Stops here if there is no warning, since the next line reads the first one.
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
        } else {
            EXPECT_TRUE(warnings.empty());
        }
    }
    // A change after a damaged file writes a whole, sound file, once the
    // damaged one is kept aside (said once).
    load_settings(folder + "/damaged.conf");
    // Two changes, one message: the first moves the refused file aside and writes a new one, and
    // the second must find nothing more to move or say.
    testing::internal::CaptureStderr();
    remember_volume(30);
    remember_volume(31);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "brovanel: " + folder + "/damaged.conf was refused at start: it is kept as " + folder +
                  "/damaged.conf.refused-1, and the settings are written to a new " + folder + "/damaged.conf\n");
    // The copy set aside has to hold the user's text unchanged, damaged line included.
    EXPECT_EQ(text_of(folder + "/damaged.conf.refused-1"), "volume = 20\nsize = huge\n");
    std::vector<std::string> warnings;
    parse_settings(text_of(folder + "/damaged.conf"), &warnings);
    EXPECT_TRUE(warnings.empty()) << text_of(folder + "/damaged.conf");
    // A file that cannot be written is said once, and the show goes on.
    load_settings(folder + "/folder.conf/inner/x.conf");
    // Without write permission on folder.conf the folder inner cannot be made in it, so both
    // changes below fail to be written.
    chmod((folder + "/folder.conf").c_str(), 0500);
    testing::internal::CaptureStderr();
    remember_volume(40);
    remember_volume(50);
    std::string said = testing::internal::GetCapturedStderr();
    // Permission is given back before the checks, so the scratch folder can be emptied whatever
    // they find.
    chmod((folder + "/folder.conf").c_str(), 0700);
    if (geteuid() != 0) {  // root writes anywhere
        EXPECT_NE(said.find("the settings cannot be kept"), std::string::npos) << said;
        // The first and the last place of the phrase are the same only if it occurs once, although
        // two changes failed.
        EXPECT_EQ(said.find("cannot be kept"), said.rfind("cannot be kept")) << said;
    }
    // The settings are shared by the whole process. Without this, a later test that remembers a
    // value would still write to the path loaded above.
    reset_settings();
}

}  // namespace

namespace {

// Takes the keys from what format_settings writes for the defaults and looks each one up in the
// built manual page, so a key added to the program without its entry fails here.
TEST(Settings, TheManPageDescribesEveryKeyTheProgramWrites)
{
    std::string page = text_of(std::string(BROVANEL_BUILD_DIR) + "/doc/brovanel.6");
    // text_of gives an empty text for a page that was not built; stopping here reports that once
    // instead of once for each key.
    ASSERT_FALSE(page.empty());
    std::istringstream lines(format_settings(Settings()));
    std::string line;
    int keys = 0;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        // The key ends at the first space, as in "volume = 30".
        std::string key = line.substr(0, line.find(' '));
        // roff writes a minus as "\-".
        std::string roff;
        // For example window-size is looked up as "window\-size".
        for (char c : key)
            roff += c == '-' ? std::string("\\-") : std::string(1, c);
        ++keys;
        EXPECT_NE(page.find(".BR " + roff + " \" = \""), std::string::npos) << key << " is not in the man page";
    }
    // Keeps the loop from passing with no key looked at. The number has to grow with each key
    // added to the file.
    EXPECT_EQ(keys, 8);
    EXPECT_NE(page.find(".SH SETTINGS"), std::string::npos);
}

}  // namespace
