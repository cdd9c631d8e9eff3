// brovanel-dat: the command-line tool for the show's asset archives.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "dat_archive.h"
#include "dat_budget.h"
#include "dat_commands.h"
#include "dat_picture.h"

namespace {

// Reads the command line, sets the run's limits and hands the remaining arguments to one command,
// whose return value becomes the exit status. main answers help requests first, then takes the
// counting options out of the arguments, then looks the command up in a table. The limits are
// process-wide, so they must be set before the command runs, and commands such as sheet count the
// arguments that are left. The text below gives defaults as plain digits: 67108864 must change
// together with default_max_pixels (64 << 20).
const char usage_text[] =
    "usage: brovanel-dat COMMAND ARGUMENTS...\n"
    "\n"
    "Lists, extracts, builds, checks and exports asset archives (BROVANEL.DAT).\n"
    "\n"
    "commands:\n"
    "  list ARCHIVE                 each entry's index, name, offset, length and kind\n"
    "  extract ARCHIVE [NAME...] [-C DIR] [--force]\n"
    "                               write entries (all when no NAME is given) as\n"
    "                               files in DIR (default: the current directory;\n"
    "                               made, with its parents, when it does not exist);\n"
    "                               an existing file is never replaced, nor a name\n"
    "                               starting with a dot written, unless --force is\n"
    "                               given\n"
    "  create ARCHIVE FILE...       build an archive of the files, named by their\n"
    "                               base names (at most 13 ASCII bytes, unique\n"
    "                               without regard to case)\n"
    "  replace ARCHIVE NAME FILE    put FILE in place of the archive's entry NAME\n"
    "                               (any case; it keeps its name); an entry the show\n"
    "                               reads must pass the show's check of it, or\n"
    "                               nothing changes; the archive is written anew\n"
    "                               beside itself and renamed into place, never\n"
    "                               through a link\n"
    "  check ARCHIVE                decode every GIF, PCX and Y3D entry with the\n"
    "                               show's decoders (the entries the show reads with\n"
    "                               the sizes it needs, as it checks them before it\n"
    "                               starts), and report failures and the show's\n"
    "                               entries it lacks; for each entry the show reads,\n"
    "                               note how its palette and values are used and warn\n"
    "                               of what will show badly (warnings do not fail the\n"
    "                               check)\n"
    "  export ARCHIVE NAME OUT.png  one picture as an 8-bit paletted PNG of its\n"
    "                               indices, the palette scaled from 6 to 8 bits\n"
    "  sheet ARCHIVE OUT.png        a contact sheet of every picture with its name\n"
    "                               and size\n"
    "  entries [--markdown]         the entries the show reads: size, how the scene\n"
    "                               shows each; --markdown: the table of doc/packs.md\n"
    "\n"
    "options of check, export and sheet:\n"
    "  --max-pixels N               decode no picture that declares more than N\n"
    "                               pixels (default 67108864, 64 megapixels); check\n"
    "                               holds the show's own entries to the sizes the\n"
    "                               show uses\n"
    "  --max-total-pixels N         decode and draw at most N pixels in all in one\n"
    "                               run (default 268435456): each picture is charged\n"
    "                               the pixels it declares before it is decoded, an\n"
    "                               object file 65536 for each texture it loads, the\n"
    "                               sheet its own image\n"
    "options of extract, export and sheet:\n"
    "  --max-total-bytes N          write at most N bytes in all in one run (default\n"
    "                               1073741824); extract counts what it will write\n"
    "                               before it writes anything\n"
    "A run that would pass either budget stops there with one message (exit status\n"
    "3). Entries that share one span of the archive (the same offset) are decoded\n"
    "once; extract writes such a span once and gives each further name a hard link to\n"
    "that file (a copy, counted in the budget, where the file system has no hard\n"
    "links). extract stops at the first file it cannot write, leaving none of it\n"
    "behind.\n"
    "\n"
    "GIFs must keep to the subset the show reads (no extension blocks, no local\n"
    "colour table, not interlaced): brovanel-pack makes such pictures from PNG or\n"
    "JPEG files.\n"
    "\n"
    "Exit status: 0 on success, 1 when something failed, 2 for a usage error, 3 when\n"
    "the run stopped at its --max-total-pixels or --max-total-bytes budget.\n";

}  // namespace

// Help that was asked for goes to stdout, help printed because of a mistake to stderr; the caller
// picks the exit status.
void print_usage(bool to_stderr)
{
    std::fputs(usage_text, to_stderr ? stderr : stdout);
}

int usage_error(const char* command, const char* what)
{
    dat_error("%s: %s (see brovanel-dat --help)", command, what);
    return 2;
}

// Looks at every argument, whatever its position, so even an option's value or a file name spelled
// -h counts as a request for help.
bool wants_help(const Arguments& args)
{
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h")
            return true;
    }
    return false;
}

namespace {

// A whole number option of the decoding and writing commands: its name,
// its range and what it sets.
struct CountOption {
    const char* name;
    long long most;
    void (*set)(int64_t);
    // Tells whether the command takes the option. Where it does not, the option stays in the
    // arguments for the command to deal with: list ARCHIVE --max-pixels 5 then fails list's test
    // for exactly one argument.
    bool (*applies)(const char* command);
};

// Matches the whole command word, so an unknown command gets false here and in writes_files, and
// main reports it as unknown instead of complaining about its options.
bool decodes_pictures(const char* command)
{
    return std::strcmp(command, "check") == 0 || std::strcmp(command, "export") == 0 ||
           std::strcmp(command, "sheet") == 0;
}

bool writes_files(const char* command)
{
    return std::strcmp(command, "extract") == 0 || std::strcmp(command, "export") == 0 ||
           std::strcmp(command, "sheet") == 0;
}

void set_max_total_pixels(int64_t n)
{
    set_total_pixel_budget(n);
}

void set_max_total_bytes(int64_t n)
{
    set_total_byte_budget(n);
}

// Has as many digits as take_count_option accepts, so for the two options that use it the length
// test already sets the upper bound.
constexpr long long total_most = 999999999999999999;  // 18 digits

const CountOption count_options[] = {
    {"--max-pixels", INT32_MAX, set_max_pixels, decodes_pictures},
    {"--max-total-pixels", total_most, set_max_total_pixels, decodes_pictures},
    {"--max-total-bytes", total_most, set_max_total_bytes, writes_files},
};

// Takes the option (NAME N or NAME=N) out of the arguments. False with a
// message when its value is not a whole number from 1 to option.most.
bool take_count_option(const char* command, const CountOption& option, Arguments* args, int* status)
{
    std::string name = option.name;
    // Runs to the end instead of stopping at the first match, so an option given twice is taken
    // out twice and the later value wins.
    for (size_t i = 0; i < args->size(); ++i) {
        std::string arg = (*args)[i];
        std::string value;
        size_t used = 1;
        if (arg == name) {
            if (i + 1 == args->size()) {
                *status = usage_error(command, (name + " needs a number").c_str());
                return false;
            }
            value = (*args)[i + 1];
            used = 2;
        } else if (arg.rfind(name + "=", 0) == 0) {
            // Reached only when the equals sign directly follows the name. --max-pixels= gives an
            // empty value, which fails the digits test below.
            value = arg.substr(name.size() + 1);
        } else {
            continue;
        }
        // Checks the text before converting it: signs, spaces and letters are refused, and 18
        // digits are certain to fit a long long, so atoll cannot overflow. Leading zeros count
        // towards the 18.
        bool digits = !value.empty() && value.size() <= 18 && value.find_first_not_of("0123456789") == std::string::npos;
        long long n = digits ? std::atoll(value.c_str()) : 0;
        // Text that failed the digits test left n at 0, so a bad format and a value out of range
        // share this one message.
        if (n < 1 || n > option.most) {
            std::string what = name + " takes a whole number from 1 to " + std::to_string(option.most) + ", not \"" +
                               value + "\"";
            *status = usage_error(command, what.c_str());
            return false;
        }
        option.set(n);
        // Removes one argument for NAME=N and two for NAME N. With {A, --max-pixels, 5, B} and i =
        // 1, positions 1 and 2 go, leaving {A, B}.
        args->erase(args->begin() + static_cast<long>(i), args->begin() + static_cast<long>(i + used));
        // The erase moved the next argument to position i, so step back for the loop's ++i to land
        // on it: B in the example is now at 1. At i = 0 the unsigned index wraps, and ++i brings
        // it back to 0.
        --i;
    }
    return true;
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
    // argc is at least 2 here, so the range is valid and a command without arguments gives an
    // empty list.
    Arguments args(argv + 2, argv + argc);
    // Comes before the options are parsed, so a request for help wins over a bad option value.
    if (wants_help(args)) {
        print_usage(false);
        return 0;
    }
    // Changed by take_count_option only when it fails, and then to the 2 that usage_error returns.
    int status = 0;
    for (const CountOption& option : count_options) {
        if (option.applies(command) && !take_count_option(command, option, &args, &status))
            return status;
    }
    // A file-size limit (ulimit -f) makes a write fail with "File too
    // large", which is reported, rather than end the program unannounced.
    std::signal(SIGXFSZ, SIG_IGN);
    struct Command {
        const char* name;
        int (*run)(const Arguments&);
    };
    const Command commands[] = {{"list", run_list},       {"extract", run_extract}, {"create", run_create},
                                {"replace", run_replace}, {"check", run_check},     {"export", run_export},
                                {"sheet", run_sheet},     {"entries", run_entries}};
    // A matching command returns from inside the loop, with its own result or with 1 after a
    // failed allocation, so the lines after the loop are reached only when no name matched.
    for (const Command& c : commands) {
        if (std::strcmp(command, c.name) != 0)
            continue;
        // Every allocation sized by an archive is bounded or checked; this
        // is the last resort for one that is not, so that no run ends in
        // an abort without a word.
        try {
            return c.run(args);
        } catch (const std::bad_alloc&) {
            dat_error("%s: out of memory", command);
            return 1;
        }
    }
    dat_error("unknown command \"%s\" (see brovanel-dat --help)", command);
    return 2;
}
