// brovanel-pack's work: the source pack, each given file put in place of
// its entry (converted by the entry's rule when it is a PNG or JPEG
// picture), every entry checked as the show checks it, the new pack
// written, and the previews made.
#pragma once

#include <string>
#include <vector>

struct PackRequest {
    std::string out;
    std::vector<std::string> files;
    std::string from;     // "" for the pack the show would play
    std::string music;    // "" to keep the pack's module
    std::string preview;  // "" for none
    bool dither = true;
};

// Runs the request, printing what it does on stdout and faults on stderr;
// the exit status: 0 done, 1 a fault of a file or of the pack.
int run_pack(const PackRequest& request);
