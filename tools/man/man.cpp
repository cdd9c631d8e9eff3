// brovanel-man TEMPLATE OUT: writes the program's man page, TEMPLATE with
// its line "@OPTIONS@" replaced by the option table's entries.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "show/options_roff.h"

namespace {

const char* const marker = "@OPTIONS@";

bool read_text(const char* path, std::string* text)
{
    // Binary mode keeps the template's line ends as they are.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream whole;
    whole << in.rdbuf();
    *text = whole.str();
    // An empty template still counts as read; main then rejects it for lacking the marker.
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "Usage: brovanel-man TEMPLATE OUT\n");
        return 2;
    }
    std::string page;
    if (!read_text(argv[1], &page)) {
        std::fprintf(stderr, "brovanel-man: %s: cannot be read\n", argv[1]);
        return 1;
    }
    // The newline belongs to the search, so a marker that ends the file without one is not found.
    std::string line = std::string(marker) + "\n";
    size_t at = page.find(line);
    // The marker must start a line, and a second match anywhere after it is refused.
    if (at == std::string::npos || (at > 0 && page[at - 1] != '\n') || page.find(line, at + 1) != std::string::npos) {
        std::fprintf(stderr, "brovanel-man: %s: has no line %s, or more than one\n", argv[1], marker);
        return 1;
    }
    // The marker's newline is replaced too, so the inserted text has to bring its own.
    page.replace(at, line.size(), options_roff());
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << page;
    // Closing before the test brings errors from the final flush into the stream's state.
    out.close();
    if (!out) {
        std::fprintf(stderr, "brovanel-man: %s: cannot be written\n", argv[2]);
        return 1;
    }
    return 0;
}
