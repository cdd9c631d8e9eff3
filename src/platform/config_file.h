// Where the settings file lives and how it is read and written: the only
// code that knows the XDG folders. What the file says is core/settings.h's.
#pragma once

#include <string>

// $XDG_CONFIG_HOME/brovanel/brovanel.conf, or ~/.config/brovanel/brovanel.conf
// when XDG_CONFIG_HOME is unset, empty or not an absolute path (as the XDG
// base directory rules say); "" when neither that nor HOME is set. Called by
// the settings at start-up.
std::string config_file_path();

// Reads the text of the settings file, at most 64 KiB. True with the text,
// or when the file does not exist (text empty, *exists false); false with
// the reason in `error` for anything else (a folder, a FIFO, too large,
// unreadable).
bool read_config_file(const std::string& path, std::string* text, bool* exists, std::string* error);

// Replaces the file with `text` through a temporary file beside it, making
// its folder first; false with the reason in `error`.
bool write_config_file(const std::string& path, const std::string& text, std::string* error);
