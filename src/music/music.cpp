// The music component's interface: loading a module file, the play handle,
// and the shut-down calls. Playing itself is music_output.cpp's.
#include "music/music.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "music/cue_renderer.h"
#include "platform/file_bytes.h"
#include "music/music_output.h"

struct MusicModule {
    std::string path;
    std::vector<uint8_t> bytes;
    CueRenderer* renderer = nullptr;  // ready to play from the start
    bool gives_cues = false;          // a W command in a pattern it plays
    uint32_t length_ms = 0;           // one pass, found at load (the player is
                                      // the audio thread's once it plays)
};

namespace {

MusicModule* playing_module = nullptr;
uint32_t playing_handle = 0;
uint32_t last_handle = 0;

std::string no_music_warning(const char* path, const std::string& reason)
{
    return std::string("warning: ") + path + ": " + reason + "; no music, so no cues will arrive";
}

}  // namespace

void music_startup() {}

MusicModule* music_load_module(const char* path, std::string* warning)
{
    warning->clear();
    auto* module = new MusicModule;
    module->path = path;
    std::string error;
    if (!read_file_bytes(path, s3m_max_file_bytes, &module->bytes, &error)) {
        *warning = no_music_warning(path, "cannot read it: " + error);
        delete module;
        return nullptr;
    }
    module->renderer = cue_renderer_open(module->bytes.data(), module->bytes.size(), ModuleEnd::loop, &error);
    if (!module->renderer) {
        *warning = no_music_warning(path, error);
        delete module;
        return nullptr;
    }
    module->gives_cues = cue_renderer_scan(module->renderer).played_sync_count > 0;
    module->length_ms = static_cast<uint32_t>(cue_renderer_length_seconds(module->renderer) * 1000.0);
    if (!module->gives_cues) {
        *warning = std::string("warning: ") + path +
                   ": no W command in the patterns it plays; the music plays, but no cues will arrive";
    }
    return module;
}

bool music_module_gives_cues(const MusicModule* module)
{
    return module && module->gives_cues;
}

uint32_t music_play_module(MusicModule* module)
{
    if (!module)
        return 0;
    music_stop_module(playing_handle);
    if (!module->renderer) {
        // Played before: start again from a fresh player.
        std::string error;
        module->renderer = cue_renderer_open(module->bytes.data(), module->bytes.size(), ModuleEnd::loop, &error);
        if (!module->renderer)
            return 0;
    }
    playing_module = module;
    playing_handle = ++last_handle;
    music_output_start(module->renderer, module->bytes.data(), module->bytes.size());
    return playing_handle;
}

void music_set_sync_callback(uint32_t play_handle, MusicSyncCallback callback)
{
    if (play_handle != 0 && play_handle == playing_handle)
        music_output_set_callback(callback);
}

void music_stop_module(uint32_t play_handle)
{
    if (play_handle == 0 || play_handle != playing_handle)
        return;
    music_output_stop();
    // The renderer has moved on; a later play starts from a fresh one.
    cue_renderer_close(playing_module->renderer);
    playing_module->renderer = nullptr;
    playing_module = nullptr;
    playing_handle = 0;
}

void music_free_module(MusicModule* module)
{
    if (!module)
        return;
    if (module == playing_module)
        music_stop_module(playing_handle);
    cue_renderer_close(module->renderer);
    delete module;
}

void music_close()
{
    music_stop_module(playing_handle);
}

uint32_t music_module_length_ms(MusicModule* module)
{
    return module ? module->length_ms : 0;
}
