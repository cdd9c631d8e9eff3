// --preview DIR: the frames of the scenes that show the replaced entries,
// made by the show itself (the built `brovanel`, headless, started at a
// moment the entry is on screen, its frame written with --digest-png).
#pragma once

#include <string>
#include <vector>

// A moment of the show at which an entry is on screen.
struct PreviewMoment {
    std::string scene;  // as --start and --list-scenes name it: "gallery"
    double seconds = 0;  // show time
    std::string why;    // "1.0 s after the cue 5 that brings fot1.gif"
    bool shown = true;  // false for an entry that is never on screen
};

struct SceneStart {
    std::string scene;
    double seconds = 0;
};

struct CueTime {
    int value = 0;
    double seconds = 0;
};

// When `entry` is on screen, from the scenes' starts and the module's cues.
PreviewMoment preview_moment(const std::string& entry, const std::vector<SceneStart>& scenes,
                             const std::vector<CueTime>& cues);

// The show's program: beside this one (installed, or in the build's
// folder), else `brovanel` on the PATH.
std::string show_program();

// Writes DIR/<scene>.png (or <scene>-<entry>.png when one scene shows the
// entries at different moments) for the entries of the pack in `pack`,
// printing each; false with the fault.
bool write_previews(const std::string& pack, const std::vector<std::string>& entries, const std::string& dir,
                    std::string* error);
