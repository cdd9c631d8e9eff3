// The music component that stands in for the sound library: loads an S3M
// module, plays it in the background, reports each synchronisation command
// (effect W) through a callback, and stops, frees and closes.
//
// In a window the module plays through the audio device; headless (and
// without a device) it renders in step with the show's clock and feeds the
// capture. Either way the cues arrive when the show's time reaches their
// rows, at exact sample positions.
#pragma once

#include <cstdint>
#include <string>

struct MusicModule;

// Called with each synchronisation command's value, in play order.
using MusicSyncCallback = void (*)(uint32_t value);

// Starts the component (startup, init and background play of the library).
void music_startup();

// Loads a module file. On failure returns none and sets `warning` to one
// line that names the file and says that no cues will arrive; a module
// that loads but gives no cue sets it too. Otherwise `warning` is "".
MusicModule* music_load_module(const char* path, std::string* warning);

// False for none, and for a module that loaded (and prints a warning
// saying so) but has no W command in any pattern its order list plays.
bool music_module_gives_cues(const MusicModule* module);

// Starts playing; returns the play handle (0 when module is none).
uint32_t music_play_module(MusicModule* module);

// Registers the callback for the synchronisation commands of a playing module.
void music_set_sync_callback(uint32_t play_handle, MusicSyncCallback callback);

// Shut-down, in this order; each is harmless on none or 0.
void music_stop_module(uint32_t play_handle);
void music_free_module(MusicModule* module);
void music_close();

// The length of one pass of a loaded module, in ms; 0 for none.
uint32_t music_module_length_ms(MusicModule* module);
