// What the browser's page asks the program outside the show: whether an
// address option is one the program takes, the show's scene names, the
// scene playing now, the viewer's keys, and whether a dropped pack would play; and, before it
// runs the program again in the same page, to leave the last show behind. Each answer
// comes from the program's own parsing and checks, so the page says what
// the desktop program would. Built only into the browser build, which
// exports these functions to the page.
#include <string>
#include <vector>

#include "core/scene_log.h"
#include "core/viewer_keys.h"
#include "show/data_check.h"
#include "show/options.h"
#include "show/sequence.h"

namespace {

std::string answer;

const char* give(const std::string& text)
{
    answer = text;
    return answer.c_str();
}

}  // namespace

extern "C" {

// "" when the program takes `--NAME VALUE`, else what it says is wrong
// ("--size takes 640x480 or 320x200, not "800x600"").
__attribute__((used)) const char* web_check_option(const char* name, const char* value)
{
    std::string option = std::string("--") + name;
    std::vector<std::string> words = {"brovanel", option, value};
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    Options options;
    std::string error;
    if (!parse_options(static_cast<int>(argv.size()), argv.data(), &options, &error))
        return give(error);
    return give("");
}

__attribute__((used)) int web_scene_count()
{
    return show_scene_count;
}

// The name of scene `index` (from 0) in the show's order; "" past the end.
__attribute__((used)) const char* web_scene_name(int index)
{
    if (index < 0 || index >= show_scene_count)
        return "";
    return show_scene_names[index];
}

// The scene playing now; "" between scenes and before the first.
__attribute__((used)) const char* web_current_scene()
{
    return current_scene_name();
}

// The keys of the key help over the picture, one "KEYS\tWHAT" line each.
__attribute__((used)) const char* web_key_help()
{
    std::string text;
    for (const OsdHelpLine& line : viewer_keys_overlay_help())
        text += std::string(line.keys) + "\t" + line.what + "\n";
    return give(text);
}

// Before main runs again in the same page: the shared state as at start
// (as --loop leaves it between two shows), so that a show that ended on
// Escape or its time limit does not end the next one at once.
__attribute__((used)) void web_prepare_show_again()
{
    prepare_show_again();
}

// "" when the archive at `archive` and the module at `module` pass the
// checks the show makes before its first frame, else the first fault,
// naming the file ("PATH: what is wrong").
__attribute__((used)) const char* web_check_pack(const char* archive, const char* module)
{
    std::string error;
    if (!check_archive_file(archive, &error))
        return give(error);
    for (const ShowAsset& entry : show_assets()) {
        std::string summary;
        if (!check_show_entry(archive, entry, &summary, &error))
            return give(error);
    }
    if (!check_module_file(module, archive, &error))
        return give(error);
    return give("");
}

}  // extern "C"
