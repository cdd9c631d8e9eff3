/*
 * Plays one module through two globals, the module and its play handle, which start_music fills
 * and stop_music clears. In between, the callback hands cue values on through music_sync.
 */
#include "show/music_glue.h"

#include "core/data_folder.h"
#include "core/scene_log.h"
#include "core/state.h"
#include "core/timer.h"
#include "music/music.h"
#include "platform/messages.h"

MusicModule* music_module = nullptr;
uint32_t play_handle = 0;

void music_sync_callback(uint32_t value)
{
    music_sync.store(static_cast<uint8_t>(value & 0xFF));
}

void start_music()
{
    music_startup();
    std::string warning;
    music_module = music_load_module(data_file_path(module_file_name).c_str(), &warning);
    if (!warning.empty())
        say("%s", warning.c_str());
    start_timer();
    play_handle = music_play_module(music_module);
    music_set_sync_callback(play_handle, music_sync_callback);
    // A handle of 0 means that nothing is playing.
    if (play_handle != 0)
        verbose_log("the music starts");
}

void stop_music_now()
{
    music_stop_module(play_handle);
}

void stop_music()
{
    // Playing stops before the module it reads is freed.
    music_stop_module(play_handle);
    music_free_module(music_module);
    music_close();
    play_handle = 0;
    music_module = nullptr;
}
