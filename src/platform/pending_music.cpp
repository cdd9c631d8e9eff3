// Placeholder until the music component lands: loads nothing, so no cues
// arrive. Replaced by the real component.
#include <cstdio>

#include "platform/music.h"

void music_startup() {}

MusicModule* music_load_module(const char* path)
{
    std::fprintf(stderr, "brovanel: warning: %s: music playback is not built yet; no cues will arrive\n",
                 path);
    return nullptr;
}

uint32_t music_play_module(MusicModule*)
{
    return 0;
}

void music_set_sync_callback(uint32_t, MusicSyncCallback) {}
void music_stop_module(uint32_t) {}
void music_free_module(MusicModule*) {}
void music_close() {}
