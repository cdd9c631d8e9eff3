// brovanel-dat: the command-line tool for the show's asset archives.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dat_archive.h"
#include "dat_commands.h"
#include "dat_picture.h"

namespace {

const char usage_text[] =
    "usage: brovanel-dat COMMAND ARGUMENTS...\n"
    "\n"
    "Lists, extracts, builds, checks and exports asset archives (BROVANEL.DAT).\n"
    "\n"
    "commands:\n"
    "  list ARCHIVE                     each entry's index, name, offset, length and kind\n"
    "  extract ARCHIVE [NAME...] [-C DIR] [--force]\n"
    "                                   write entries (all when no NAME is given) as files\n"
    "                                   in DIR (default: the current directory; made, with\n"
    "                                   its parents, when it does not exist); an existing\n"
    "                                   file is never replaced, nor a name starting with a\n"
    "                                   dot written, unless --force is given\n"
    "  create ARCHIVE FILE...           build an archive of the files, named by their\n"
    "                                   base names (at most 13 ASCII bytes, unique\n"
    "                                   without regard to case)\n"
    "  replace ARCHIVE NAME FILE        put FILE in place of the archive's entry NAME (any\n"
    "                                   case; it keeps its name); an entry the show reads\n"
    "                                   must pass the show's check of it, or nothing\n"
    "                                   changes; the archive is written anew beside itself\n"
    "                                   and renamed into place, never through a link\n"
    "  check ARCHIVE                    decode every GIF, PCX and Y3D entry with the show's\n"
    "                                   decoders (the entries the show reads with the sizes\n"
    "                                   it needs, as it checks them before it starts), and\n"
    "                                   report failures and the show's entries it lacks;\n"
    "                                   for each entry the show reads, note how its palette\n"
    "                                   and values are used and warn of what will show\n"
    "                                   badly (warnings do not fail the check)\n"
    "  export ARCHIVE NAME OUT.png      one picture as an 8-bit paletted PNG of its\n"
    "                                   indices, the palette scaled from 6 to 8 bits\n"
    "  sheet ARCHIVE OUT.png            a contact sheet of every picture with its name\n"
    "                                   and size\n"
    "  entries [--markdown]             the entries the show reads: size, how the scene\n"
    "                                   shows each; --markdown: the table of doc/packs.md\n"
    "\n"
    "option of check, export and sheet:\n"
    "  --max-pixels N                   decode no picture that declares more than N pixels\n"
    "                                   (default 67108864, 64 megapixels); check holds the\n"
    "                                   show's own entries to the sizes the show uses\n"
    "\n"
    "GIFs must keep to the subset the show reads (no extension blocks, no local colour\n"
    "table, not interlaced): brovanel-pack makes such pictures from PNG or JPEG files.\n"
    "\n"
    "Exit status: 0 on success, 1 when something failed, 2 for a usage error.\n";

}  // namespace

void print_usage(bool to_stderr)
{
    std::fputs(usage_text, to_stderr ? stderr : stdout);
}

int usage_error(const char* command, const char* what)
{
    dat_error("%s: %s (see brovanel-dat --help)", command, what);
    return 2;
}

bool wants_help(const Arguments& args)
{
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h")
            return true;
    }
    return false;
}

namespace {

// Takes --max-pixels N (or --max-pixels=N) out of the arguments. False with
// a message when its value is not a whole number from 1 to 2147483647.
bool take_max_pixels(const char* command, Arguments* args, int* status)
{
    for (size_t i = 0; i < args->size(); ++i) {
        std::string arg = (*args)[i];
        std::string value;
        size_t used = 1;
        if (arg == "--max-pixels") {
            if (i + 1 == args->size()) {
                *status = usage_error(command, "--max-pixels needs a number of pixels");
                return false;
            }
            value = (*args)[i + 1];
            used = 2;
        } else if (arg.rfind("--max-pixels=", 0) == 0) {
            value = arg.substr(13);
        } else {
            continue;
        }
        bool digits = !value.empty() && value.size() <= 10 && value.find_first_not_of("0123456789") == std::string::npos;
        long long n = digits ? std::atoll(value.c_str()) : 0;
        if (n < 1 || n > INT32_MAX) {
            std::string what = "--max-pixels takes a whole number from 1 to 2147483647, not \"" + value + "\"";
            *status = usage_error(command, what.c_str());
            return false;
        }
        set_max_pixels(n);
        args->erase(args->begin() + static_cast<long>(i), args->begin() + static_cast<long>(i + used));
        --i;
    }
    return true;
}

bool decodes_pictures(const char* command)
{
    return std::strcmp(command, "check") == 0 || std::strcmp(command, "export") == 0 ||
           std::strcmp(command, "sheet") == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        print_usage(true);
        return 2;
    }
    const char* command = argv[1];
    if (std::strcmp(command, "--help") == 0 || std::strcmp(command, "-h") == 0 || std::strcmp(command, "help") == 0) {
        print_usage(false);
        return 0;
    }
    Arguments args(argv + 2, argv + argc);
    if (wants_help(args)) {
        print_usage(false);
        return 0;
    }
    int status = 0;
    if (decodes_pictures(command) && !take_max_pixels(command, &args, &status))
        return status;
    struct Command {
        const char* name;
        int (*run)(const Arguments&);
    };
    const Command commands[] = {{"list", run_list},       {"extract", run_extract}, {"create", run_create},
                                {"replace", run_replace}, {"check", run_check},     {"export", run_export},
                                {"sheet", run_sheet},     {"entries", run_entries}};
    for (const Command& c : commands) {
        if (std::strcmp(command, c.name) == 0)
            return c.run(args);
    }
    dat_error("unknown command \"%s\" (see brovanel-dat --help)", command);
    return 2;
}
