// brovanel-dat: the command-line tool for the show's asset archives.
#include <cstdio>
#include <cstring>

#include "dat_archive.h"
#include "dat_commands.h"

namespace {

const char usage_text[] =
    "usage: brovanel-dat COMMAND ARGUMENTS...\n"
    "\n"
    "Lists, extracts, builds, checks and exports asset archives (BROVANEL.DAT).\n"
    "\n"
    "commands:\n"
    "  list ARCHIVE                     each entry's index, name, offset, length and kind\n"
    "  extract ARCHIVE [NAME...] [-C DIR]\n"
    "                                   write entries (all when no NAME is given) as files\n"
    "                                   in DIR (default: the current directory)\n"
    "  create ARCHIVE FILE...           build an archive of the files, named by their\n"
    "                                   base names (at most 13 ASCII bytes, unique\n"
    "                                   without regard to case)\n"
    "  check ARCHIVE                    decode every GIF, PCX and Y3D entry with the show's\n"
    "                                   decoders (the entries the show reads with the sizes\n"
    "                                   it needs, as it checks them before it starts), and\n"
    "                                   report failures and the show's entries it lacks\n"
    "  export ARCHIVE NAME OUT.png      one picture as an 8-bit paletted PNG of its\n"
    "                                   indices, the palette scaled from 6 to 8 bits\n"
    "  sheet ARCHIVE OUT.png            a contact sheet of every picture with its name\n"
    "                                   and size\n"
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
    struct Command {
        const char* name;
        int (*run)(const Arguments&);
    };
    const Command commands[] = {{"list", run_list},     {"extract", run_extract}, {"create", run_create},
                                {"check", run_check},   {"export", run_export},   {"sheet", run_sheet}};
    for (const Command& c : commands) {
        if (std::strcmp(command, c.name) == 0)
            return c.run(args);
    }
    dat_error("unknown command \"%s\" (see brovanel-dat --help)", command);
    return 2;
}
