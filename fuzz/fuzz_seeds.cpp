// Writes the seed corpora of the fuzzers: small GIF, PCX and archive files
// made by our own encoders, into DIR/gif, DIR/pcx and DIR/archive; command
// lines into DIR/options (arguments separated by zero bytes), frame
// ranges into DIR/range and settings files into DIR/settings.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "writers/archive_writer.h"
#include "writers/gif_writer.h"
#include "writers/pcx_writer.h"

namespace {

// Returns true only when the whole vector was written and the close succeeded. An empty vector
// gives an empty file and counts as success, since fwrite then returns 0 and the size is 0 too.
bool write_seed(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::perror(path.c_str());
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // because buffered bytes may reach the disk only at the close.
    return std::fclose(file) == 0 && ok;
}

// The same arguments give the same pixels, so a rerun makes the same picture. `colors` must be
// from 1 to 256 for the values to stay below it and fit a byte.
std::vector<uint8_t> pattern(int width, int height, int colors, int seed)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
    uint32_t state = static_cast<uint32_t>(seed);
    for (size_t i = 0; i < pixels.size(); ++i) {
        // Unsigned arithmetic wraps at 32 bits by definition. The state advances for each pixel,
        // also where the run value is used.
        state = state * 1103515245u + 12345u;
        // Runs and noise mixed, so that both long strings and new codes occur.
        int value = (i / 5) % 3 == 0 ? static_cast<int>(state >> 16) : static_cast<int>(i / 7);
        // With i from 0 to 4 the value is noise, from 5 to 14 it is i / 7 (0, 0, then seven times
        // 1, then 2), and from 15 noise again. The shift leaves at most 65535, so the remainder is
        // never negative.
        pixels[i] = static_cast<uint8_t>(value % colors);
    }
    return pixels;
}

std::vector<uint8_t> ramp_palette()
{
    // 256 RGB triples; the cast wraps the ramp, so byte 84 is 253 and byte 85 is 0.
    std::vector<uint8_t> rgb(768);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<uint8_t>(i * 3 + 1);
    return rgb;
}

std::vector<uint8_t> gif(int width, int height, int colors, int seed)
{
    std::vector<uint8_t> out;
    std::string error;
    std::vector<uint8_t> pixels = pattern(width, height, colors, seed);
    if (!encode_gif(width, height, pixels.data(), ramp_palette().data(), colors, &out, &error))
        std::fprintf(stderr, "fuzz seeds: %s\n", error.c_str());
    return out;
}

std::vector<uint8_t> pcx(int width, int height, int seed)
{
    std::vector<uint8_t> pixels = pattern(width, height, 256, seed);
    return encode_pcx(width, height, pixels.data(), ramp_palette().data());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: brovanel_fuzz_seeds DIR\n");
        return 2;
    }
    std::string dir = argv[1];
    for (const char* sub : {"", "/gif", "/pcx", "/archive", "/options", "/range", "/cue_check", "/settings"})
        mkdir((dir + sub).c_str(), 0777);

    bool ok = true;
    const struct {
        int width, height, colors;
    } gifs[] = {{1, 1, 2}, {8, 8, 2}, {16, 16, 16}, {32, 20, 256}, {5, 90, 4}, {64, 64, 256},
                // Large enough that the code table fills to 4096 codes (and
                // is cleared): libFuzzer never grows an input past its
                // largest seed.
                {160, 100, 256}, {320, 200, 256}};
    int n = 0;
    for (const auto& g : gifs) {
        ok &= write_seed(dir + "/gif/seed" + std::to_string(n) + ".gif", gif(g.width, g.height, g.colors, n));
        ++n;
    }

    const struct {
        int width, height;
    } pcxs[] = {{1, 1}, {8, 3}, {33, 7}, {64, 16}};
    n = 0;
    for (const auto& p : pcxs) {
        ok &= write_seed(dir + "/pcx/seed" + std::to_string(n) + ".pcx", pcx(p.width, p.height, n));
        ++n;
    }

    std::vector<std::vector<ArchiveMember>> archives = {
        {{"logo1.GIF", gif(4, 4, 2, 1)}},
        {{"logo1.GIF", gif(4, 4, 2, 1)}, {"scroll.pcx", pcx(4, 2, 2)}, {"ABCDEFGHIJKLM", {1, 2, 3}}},
        {{"Vorn.Y3D", {'Y', '3', 'D', 3, 0, 0, 0}}, {"a", {}}, {"b", {9}}},
    };
    // A directory of hundreds of entries with names in mixed case, stored
    // out of name order, for the sorted look-up.
    std::vector<ArchiveMember> many;
    for (int i = 0; i < 400; ++i) {
        std::string name = (i % 3 ? "e" : "E") + std::to_string(i * 7919 % 400) + (i % 2 ? ".gif" : ".PCX");
        many.push_back({name, {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8)}});
    }
    archives.push_back(many);
    n = 0;
    for (const auto& members : archives) {
        std::vector<uint8_t> bytes;
        std::string error;
        if (!encode_archive(members, &bytes, &error)) {
            std::fprintf(stderr, "fuzz seeds: %s\n", error.c_str());
            ok = false;
            continue;
        }
        ok &= write_seed(dir + "/archive/seed" + std::to_string(n++) + ".dat", bytes);
    }
    const std::vector<std::string> command_lines = {
        "--headless|--seconds|2.5|--size|320x200",
        "--capture|x:y.mp4|--fps|30|--start|Gallery",
        "--digest|show.txt|--digest-png|0-10000|--refresh=75",
        "--window|--scale|3|--aspect|square|--integer-scale|--pixel-format|565-swapped",
        "--loop|--quiet|--verbose|--screenshot-dir|shots|--data|pack",
        "--list-scenes|--start|7|--seconds=.001",
        "--start=1:02:03.250|--start|tunnel+10 s|--start|closing+1:05",
        "--headless|--start|177.5s|--start=3+2.5|--start|1193:02:47.295",
        "--help",
    };
    n = 0;
    for (std::string line : command_lines) {
        for (char& c : line)
            c = c == '|' ? '\0' : c;
        ok &= write_seed(dir + "/options/seed" + std::to_string(n++), std::vector<uint8_t>(line.begin(), line.end()));
    }
    const std::vector<std::string> ranges = {"0-0", "1-10001", "99-100", "18446744073709551615-18446744073709551615",
                                             "0-10000", "12-11"};
    n = 0;
    for (const std::string& range : ranges)
        ok &= write_seed(dir + "/range/seed" + std::to_string(n++), std::vector<uint8_t>(range.begin(), range.end()));
    // Cue lists for the cue check: the default cue sheet (value, row) at
    // 60 Hz with a camera track of 30.01 s, and the same with
    // the tunnel's 12 left out and at 120 Hz with no track.
    const std::vector<std::pair<uint8_t, int>> sheet = {
        {1, 48},   {2, 64},   {3, 96},   {4, 120},  {5, 152},  {5, 176},  {5, 200},  {5, 224},  {5, 248},
        {5, 272},  {5, 296},  {5, 320},  {5, 344},  {5, 368},  {5, 392},  {4, 432},  {9, 512},  {10, 576},
        {11, 640}, {12, 704}, {13, 768}, {14, 832}, {1, 864},  {2, 896},  {3, 1008}, {4, 1024}, {9, 1152},
        {5, 1296}, {5, 1472}};
    n = 0;
    for (int variant = 0; variant < 2; ++variant) {
        std::vector<uint8_t> bytes = {static_cast<uint8_t>(variant == 0 ? 10 : 70),
                                      static_cast<uint8_t>(variant == 0 ? 3001 >> 8 : 0),
                                      static_cast<uint8_t>(variant == 0 ? 3001 & 0xFF : 0)};
        int row = 0;
        for (const auto& cue : sheet) {
            if (variant == 1 && cue.first == 12)
                continue;
            bytes.push_back(cue.first);
            bytes.push_back(static_cast<uint8_t>(cue.second - row));
            row = cue.second;
        }
        ok &= write_seed(dir + "/cue_check/seed" + std::to_string(n++), bytes);
    }
    // Settings files: as the program writes them, every value of every
    // key, damaged lines, comments, \r\n endings, a NUL, and (first byte
    // 0xFE) a file of comments and a volume repeated past 64 KiB.
    static const char with_nul[] = "= yes\nsize =\n#size = 320x200\nsize = 320x200 # = 640x480\nvolume = 7\0 0\n";
    const std::vector<std::string> settings = {
        "# Brovanel's settings, written when they are changed in the program (see brovanel(6)).\n"
        "size = ask\nfullscreen = yes\naspect = 4:3\ninteger-scale = no\nvolume = 100\n",
        "size = 640x480\nfullscreen = no\naspect = square\ninteger-scale = yes\nvolume = 0\n",
        "muted = yes\nwindow-size = 800x600\nwindow-position = -10,20\nwindow-size = fit\nwindow-position = centred\n",
        "size=320x200\r\n\tvolume =  040 # quieter\r\n# a comment\r\n\r\nfullscreen= no",
        "volume = 101\nvolume = -1\nvolume = 1000\nsize = 800x600\naspect = 16:9\nintegerscale = yes\nno equals sign\n",
        std::string(with_nul, sizeof with_nul - 1),
        std::string("\xFE# comments and a volume, again and again\nvolume = 40\n"),
    };
    n = 0;
    for (const std::string& text : settings)
        ok &= write_seed(dir + "/settings/seed" + std::to_string(n++), std::vector<uint8_t>(text.begin(), text.end()));
    return ok ? 0 : 1;
}
