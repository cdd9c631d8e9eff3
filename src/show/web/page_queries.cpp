// What the browser's page asks the program outside the show: whether an
// address option is one the program takes, the show's scene names, the
// scene playing now, the viewer's keys, and whether a dropped pack would play (its sizes first,
// before the page reads it); and, before it
// runs the program again in the same page, to leave the last show behind. Each answer
// comes from the program's own parsing and checks, so the page says what
// the desktop program would. Built only into the browser build, which
// exports these functions to the page.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/scene_log.h"
#include "core/viewer_keys.h"
#include "data/archive.h"
#include "music/s3m_scan.h"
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

// "" when a file of `bytes` bytes is no larger than `max_bytes`, else the
// desktop's words for it ("it is too large (N bytes; at most M)"). A size
// that is no whole number of bytes is too large as well.
std::string size_fault(double bytes, uint64_t max_bytes)
{
    if (bytes >= 0 && bytes <= static_cast<double>(max_bytes) && std::floor(bytes) == bytes)
        return "";
    std::string size = bytes > 0 && bytes < 1e19 ? std::to_string(static_cast<uint64_t>(bytes)) : std::to_string(bytes);
    return "it is too large (" + size + " bytes; at most " + std::to_string(max_bytes) + ")";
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

// "" when dropped files named `archive` and `module` of those sizes may be
// read, else what the desktop says of the first too large ("NAME: cannot
// open: it is too large (N bytes; at most M)"): the page asks before it
// reads a byte of them.
__attribute__((used)) const char* web_check_pack_sizes(const char* archive, double archive_bytes,
                                                       const char* module, double module_bytes)
{
    std::string fault = size_fault(archive_bytes, archive_max_file_bytes);
    if (!fault.empty())
        return give(std::string(archive) + ": cannot open: " + fault);
    fault = size_fault(module_bytes, s3m_max_file_bytes);
    if (!fault.empty())
        return give(std::string(module) + ": cannot read it: " + fault);
    return give("");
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
