// The module a pack is made with, checked against the pack's own archive
// before the pack is put in place.
#pragma once

#include <string>

// Whether the show can play the module at `module_path` with the archive at
// `archive_path` (the new pack's, for its object's camera track): it reads
// and plays, and every scene gets the cues it waits for (the show's own
// check before its first frame). False with the fault, which names
// `module_name` (what the pack maker gave) rather than the file checked.
bool check_module_for_the_show(const std::string& module_path, const std::string& archive_path,
                               const std::string& module_name, std::string* error);
