// Folders on disk, for the recording's target.
#pragma once

#include <string>

enum class PathKind { missing, folder, other };

// What `path` names now (a symbolic link counts as what it points to).
PathKind path_kind(const std::string& path);

// Creates the folder `path` (its parent must exist). False with the
// system's reason when it cannot.
bool make_folder(const std::string& path, std::string* reason);
