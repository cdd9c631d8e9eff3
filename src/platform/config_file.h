// Where the settings file lives and how it is read and written: the only
// code that knows the XDG folders. What the file says is core/settings.h's.
#pragma once

#include <cstdint>
#include <string>

// $XDG_CONFIG_HOME/brovanel/brovanel.conf, or ~/.config/brovanel/brovanel.conf
// when XDG_CONFIG_HOME is unset, empty or not an absolute path (as the XDG
// base directory rules say); "" when neither that nor HOME is set. Called by
// the settings at start-up.
std::string config_file_path();

// Which file a name held when it was read (a link counts as itself), to
// tell later whether the name still holds it.
struct ConfigFileStamp {
    bool known = false;
    uint64_t device = 0;
    uint64_t inode = 0;
};

// Reads the text of the settings file, at most 64 KiB. True with the text,
// or when the file does not exist (text empty, *exists false); false with
// the reason in `error` for anything else (a folder, a FIFO, too large,
// unreadable). *stamp says which file the name held.
bool read_config_file(const std::string& path, std::string* text, bool* exists, std::string* error,
                      ConfigFileStamp* stamp = nullptr);

// Replaces the file with `text`, making its folder first: written whole
// under a private name beside it and renamed over it, so that two copies
// of the program writing at once never share a temporary (the last one
// written stays) and a link planted beside it is never written through.
// False with the reason in `error`.
bool write_config_file(const std::string& path, const std::string& text, std::string* error);

// Keeps the file at `path` aside, under the first free name PATH.refused-N
// (N from 1; nothing is replaced), in *aside: when the name still holds
// the file of `stamp`. True with *aside empty when it no longer does (the
// file was replaced since it was read, or is gone). Only a file or a link
// is moved; false with the reason otherwise.
bool keep_config_file_aside(const std::string& path, const ConfigFileStamp& stamp, std::string* aside,
                            std::string* error);
