// The command-line parser on arbitrary arguments: the input's bytes split
// at zero bytes into argv. Whatever it accepts must be an option set the
// show can run with; whatever it refuses must say why.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "show/options.h"

namespace {

// --start's point names a scene of the show or none, and its text reads
// back as the same point.
bool start_consistent(const ShowSettings& show)
{
    const StartPoint& point = show.start;
    if (!point.given)
        return point.scene == 0 && point.offset_ms == 0;
    if (point.scene < 0 || point.scene > show_scene_count)
        return false;
    StartPoint back;
    std::string error;
    return parse_start_point(start_point_text(point), &back, &error) && back.given && back.scene == point.scene &&
           back.offset_ms == point.offset_ms;
}

// What parse_options promises of an option set it accepts.
bool consistent(const Options& o)
{
    if (o.fps < 1 || o.fps > 240 || o.refresh < 50 || o.refresh > 120)
        return false;
    if (o.show.size != 0 && o.show.size != 320 && o.show.size != 640)
        return false;
    if (o.display.scale < 0 || o.display.scale > 8 || (o.display.scale != 0 && o.display.fullscreen))
        return false;
    if (o.show.seconds_ms > 4000000000u || !start_consistent(o.show))
        return false;
    if (o.digest_pngs && (o.digest.empty() || o.digest_png_last < o.digest_png_first ||
                          o.digest_png_last - o.digest_png_first > 10000))
        return false;
    if ((!o.capture.empty() || !o.digest.empty()) && !o.show.headless)
        return false;
    if (o.loop && (o.show.headless || !o.capture.empty()))
        return false;
    return !(o.fps_given && !o.show.headless);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool usage_written = !usage_text().empty();
    if (!usage_written)
        std::abort();
    std::vector<std::string> words = {"brovanel"};
    std::string word;
    for (size_t i = 0; i < size && words.size() < 40; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    if (!word.empty() || size == 0)
        words.push_back(word);
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    Options options;
    std::string error;
    bool accepted = parse_options(static_cast<int>(words.size()), argv.data(), &options, &error);
    if (!accepted && error.empty())
        std::abort();
    if (accepted && !consistent(options))
        std::abort();
    return 0;
}
