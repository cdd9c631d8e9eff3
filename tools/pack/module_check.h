// The module a pack maker gives with --music, checked before it goes into
// the pack.
#pragma once

#include <string>

// The hook for the show's check of a module: whether the show can play
// `path` (read it, play it, and find the cues its scenes wait for). For now
// the module's basic scan: it reads, plays and holds cues at all
// (check_module_file, as the show checks it before its first frame). The
// check of each scene's cue, naming the scene and the cue it lacks, goes
// here. False with the fault.
bool check_module_for_the_show(const std::string& path, std::string* error);
