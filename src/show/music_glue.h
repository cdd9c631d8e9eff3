// The show's side of the music: starting it with the timer, the
// synchronisation callback, and the shut-down calls.
#pragma once

#include <cstdint>

struct MusicModule;
extern MusicModule* music_module;
extern uint32_t play_handle;

// Starts the music component, loads "BROVANEL.S3M" from the data folder,
// starts the 10 ms timer, plays the module and registers the callback.
// Called once by the shell after load_title_pictures.
void start_music();

// Stores the low 8 bits of a synchronisation command's value in music_sync.
void music_sync_callback(uint32_t value);

// Shut-down: stop and free the module, close the component.
void stop_music();

// Stops the music where it is (the --seconds limit); stop_music still
// frees it afterwards.
void stop_music_now();
