// The report's readings of the music as the show plays it (its W commands
// blanked): how much each section's level moves, and how its builds grow.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "assets/pack_report.h"
#include "platform/module_player.h"
#include "music/s3m_scan.h"

namespace {

bool read_bytes(const std::string& path, std::vector<uint8_t>* bytes)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes->insert(bytes->end(), buffer, buffer + n);
    bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

// The level (RMS, dB of full scale) of each half bar (0.96 s).
bool half_bar_levels(const std::string& module_path, std::vector<double>* levels, std::string* error)
{
    std::vector<uint8_t> file;
    if (!read_bytes(module_path, &file)) {
        *error = module_path + ": cannot read it";
        return false;
    }
    S3mScan scan;
    std::vector<uint8_t> blanked;
    std::string reason;
    if (!scan_s3m(file.data(), file.size(), &scan, &blanked, &reason)) {
        *error = module_path + ": " + reason;
        return false;
    }
    ModulePlayer* player = module_player_open(blanked.data(), blanked.size(), ModuleEnd::stop, nullptr, &reason);
    if (!player) {
        *error = module_path + ": " + reason;
        return false;
    }
    const size_t half_bar = static_cast<size_t>(module_sample_rate) * 96 / 100;
    std::vector<int16_t> buffer(2 * half_bar);
    size_t frames;
    while ((frames = module_player_render(player, buffer.data(), half_bar)) == half_bar) {
        double squares = 0;
        for (size_t i = 0; i < 2 * frames; ++i)
            squares += static_cast<double>(buffer[i]) * buffer[i];
        double rms = std::sqrt(squares / (2.0 * frames)) / 32768.0;
        levels->push_back(20.0 * std::log10(std::max(rms, 1e-6)));
    }
    module_player_close(player);
    return true;
}

struct Span {
    const char* name;
    int first_bar, end_bar;
};

bool span_fits(const Span& span, const std::vector<double>& level, const std::string& module_path, std::string* error)
{
    if (static_cast<size_t>(2 * span.end_bar) <= level.size())
        return true;
    *error = module_path + ": the music has " + std::to_string(level.size() / 2) + " bars; the " + span.name +
             " needs bars " + std::to_string(span.first_bar) + " to " + std::to_string(span.end_bar - 1);
    return false;
}

std::string bars_of(const Span& span)
{
    return std::string(span.name) + ", bars " + std::to_string(span.first_bar) + "-" + std::to_string(span.end_bar - 1);
}

}  // namespace

// Outside the builds and the breakdown every section of the music should
// have a shape of its own: its level moves by several dB from half bar to
// half bar (instruments entering and leaving, swells, accents), not a flat
// run. The builds into the tunnel's drive and into the object's climax
// should grow: instruments enter bar by bar, so each bar (its two half
// bars' mean level) is at least about as loud as the one before, and the
// last is clearly louder than the first.
bool read_music_dynamics(const std::string& module_path, std::vector<PackReading>* readings, std::string* error)
{
    std::vector<double> level;
    if (!half_bar_levels(module_path, &level, error))
        return false;
    const Span sections[] = {{"gallery", 8, 28}, {"tunnel", 32, 52}, {"object", 72, 81}, {"window", 81, 92},
                             {"end text", 92, 128}};
    for (const Span& span : sections) {
        if (!span_fits(span, level, module_path, error))
            return false;
        auto first = level.begin() + 2 * span.first_bar, last = level.begin() + 2 * span.end_bar;
        double low = *std::min_element(first, last), high = *std::max_element(first, last);
        readings->push_back({"music " + bars_of(span), "range of its half-bar levels (dB)", high - low, 5.0});
    }
    const Span builds[] = {{"build-up", 28, 32}, {"rise", 64, 72}};
    for (const Span& span : builds) {
        if (!span_fits(span, level, module_path, error))
            return false;
        std::vector<double> bars;
        for (int bar = span.first_bar; bar < span.end_bar; ++bar)
            bars.push_back((level[2 * bar] + level[2 * bar + 1]) / 2);
        double smallest_step = 1e9;
        for (size_t i = 1; i < bars.size(); ++i)
            smallest_step = std::min(smallest_step, bars[i] - bars[i - 1]);
        readings->push_back({"music " + bars_of(span), "smallest change from a bar to the next (dB)", smallest_step,
                             -1.0});
        readings->push_back({"music " + bars_of(span), "last bar over the first (dB)", bars.back() - bars.front(), 5.0});
    }
    return true;
}
