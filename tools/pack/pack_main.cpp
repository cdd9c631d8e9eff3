// brovanel-pack OUT FILE... [--from PACK] [--music S3M] [--preview DIR]:
// makes a pack of the show with the pack maker's own pictures and music.
#include <cstdio>
#include <cstring>
#include <string>

#include "pack_build.h"

namespace {

// Goes to stdout for --help and to stderr when no positional argument is given. An option added to
// main's parsing has to be added here too, since nothing ties the two together.
const char usage_text[] =
    "usage: brovanel-pack OUT FILE... [--from PACK] [--music S3M] [--preview DIR]\n"
    "                     [--no-dither]\n"
    "\n"
    "Makes OUT/BROVANEL.DAT and OUT/BROVANEL.S3M: the pack PACK with each FILE in\n"
    "place of the entry of the same name, in any case and whatever its extension\n"
    "(fot1.png or FOT1.JPG replaces fot1.gif). A PNG or JPEG picture is fitted to the\n"
    "size its scene reads (scaled and cropped to fill, never stretched) and turned\n"
    "into what the scene shows: its own palette, another entry's palette, light on\n"
    "the gallery's ramp, heights, thresholds or a shape. A picture already in the\n"
    "show's palette (one that brovanel-dat export wrote) keeps its indices. GIF, PCX\n"
    "and Y3D files are taken as they are. Every entry is checked as the show checks\n"
    "it before anything is written.\n"
    "\n"
    "options:\n"
    "  --from PACK     the folder of the pack to start from (default: the pack the\n"
    "                  show would play: the current folder, the build's pack beside\n"
    "                  the program, then the installed one)\n"
    "  --music S3M     the module to play instead of PACK's (it must hold the cues\n"
    "                  the scenes wait for)\n"
    "  --preview DIR   write DIR/SCENE.png for each scene that shows a replaced\n"
    "                  entry: the scene's own frame, made by the show headless at a\n"
    "                  moment the entry is on screen\n"
    "  --no-dither     no dithering when colours are reduced or mapped to a palette\n"
    "  --help          print this help and exit\n"
    "\n"
    "OUT is made when missing; the files are written to temporaries and renamed into\n"
    "place, never through a symbolic link. For each entry the tool says what it did\n"
    "and how far the picture as the scene shows it lies from the given one.\n"
    "\n"
    "Exit status: 0 on success, 1 when a file or the pack is at fault, 2 for a\n"
    "usage error.\n";

// Names the offending argument on stderr and hands back 2, which main returns as the exit status.
// run_pack itself gives 0 or 1, so a script can tell a bad command line from a bad file.
int usage_error(const std::string& what)
{
    std::fprintf(stderr, "brovanel-pack: %s (see brovanel-pack --help)\n", what.c_str());
    return 2;
}

}  // namespace

// Judges the arguments from left to right, so --help wins over a mistake after it but not over one
// before it.
int main(int argc, char** argv)
{
    PackRequest request;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage_text, stdout);
            return 0;
        }
        // The three options that take a value share one path through a pointer to the field they
        // fill; null means arg is something else.
        std::string* value = arg == "--from" ? &request.from
                             : arg == "--music" ? &request.music
                             : arg == "--preview" ? &request.preview
                                                  : nullptr;
        if (value) {
            // An empty value is refused because an empty field means the option was not given, and
            // the duplicate test below relies on that. A value that begins with a dash is taken as
            // it stands.
            if (i + 1 == argc || argv[i + 1][0] == '\0')
                return usage_error(arg + " needs a value");
            if (!value->empty())
                return usage_error(arg + " is given twice");
            *value = argv[++i];
        } else if (arg == "--no-dither") {
            request.dither = false;
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
            return usage_error("unknown option " + arg);
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.empty()) {
        std::fputs(usage_text, stderr);
        return 2;
    }
    request.out = positional[0];
    // begin() + 1 is valid because an empty list has already returned. With OUT a.png b.gif the
    // files are a.png and b.gif; OUT alone leaves none, which passes only along with --music.
    request.files.assign(positional.begin() + 1, positional.end());
    if (request.files.empty() && request.music.empty())
        return usage_error("give at least one FILE or --music S3M to put in the pack");
    return run_pack(request);
}
