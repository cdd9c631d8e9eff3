// Folders on disk, for the recording's target.
#pragma once

#include <string>
#include <vector>

enum class PathKind { missing, folder, other };

// What `path` names now (a symbolic link counts as what it points to).
PathKind path_kind(const std::string& path);

// Creates the folder `path` (its parent must exist). False with the
// system's reason when it cannot.
bool make_folder(const std::string& path, std::string* reason);

// The names in `folder` (without "." and ".."), in no order. False with
// the system's reason when it cannot be read.
bool folder_names(const std::string& folder, std::vector<std::string>* names, std::string* reason);

// Removes the name `path` (a link itself, never what it points to). False
// with the system's reason.
bool remove_name(const std::string& path, std::string* reason);

// An exclusive lock that one process at a time holds while it writes a
// target, given back when it is released or the process ends (however it
// ends, SIGKILL too).
struct WriteLock {
    int fd = -1;
    std::string file;  // the lock file, removed on release; "" for a folder's own lock
};

// Locks the folder itself (nothing is made in it). False with *busy when
// another process holds it, or with the system's reason.
bool lock_folder(const std::string& folder, WriteLock* lock, bool* busy, std::string* reason);

// Locks the lock file `file`, made when missing (never through a link).
// False with *busy when another process holds it, or with the reason.
bool lock_file(const std::string& file, WriteLock* lock, bool* busy, std::string* reason);

// Gives the lock back (removing its lock file). Harmless when not held.
void release_lock(WriteLock* lock);
