#include "platform/module_player.h"

#include <libopenmpt/libopenmpt.h>
#include <libopenmpt/libopenmpt_ext.h>

struct ModulePlayer {
    openmpt_module_ext* extended = nullptr;  // owns `module`
    openmpt_module* module = nullptr;
    bool silent = false;
};

namespace {

// libopenmpt reports what it thinks of a file through its log; we keep the
// lines so that callers can show them or insist that there are none.
void collect_log(const char* message, void* user)
{
    auto* log = static_cast<std::string*>(user);
    if (log && message) {
        log->append(message);
        log->push_back('\n');
    }
}

// Render settings chosen once for every use, so that the show, the cue
// tool and the tests hear (and time) the same thing.
void configure(openmpt_module* module, ModuleEnd end)
{
    // Linear interpolation: a clean sound in the character of the mixers
    // of the time, and cheap.
    openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 2);
    openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_STEREOSEPARATION_PERCENT, 100);
    // No dither: the 16-bit output must be the same on every run.
    openmpt_module_ctl_set_integer(module, "dither", 0);
    openmpt_module_set_repeat_count(module, end == ModuleEnd::loop ? -1 : 0);
    openmpt_module_ctl_set_text(module, "play.at_end", "stop");
}

}  // namespace

ModulePlayer* module_player_open(const uint8_t* data, size_t size, ModuleEnd end, std::string* log,
                                 std::string* error)
{
    int code = OPENMPT_ERROR_OK;
    const char* message = nullptr;
    // Messages logged during loading go to *log; afterwards the module logs
    // nowhere (rendering never blocks on a log on the audio thread).
    openmpt_module_ext* extended = openmpt_module_ext_create_from_memory(
        data, size, log ? collect_log : openmpt_log_func_silent, log, openmpt_error_func_store, nullptr,
        &code, &message, nullptr);
    if (!extended) {
        if (error)
            *error = message && message[0] ? message : "not a module libopenmpt can read";
        if (message)
            openmpt_free_string(message);
        return nullptr;
    }
    if (message)
        openmpt_free_string(message);
    openmpt_module* module = openmpt_module_ext_get_module(extended);
    // The loader's warnings are also kept as metadata; some reach only it.
    const char* warnings = openmpt_module_get_metadata(module, "warnings");
    if (log && warnings && warnings[0]) {
        log->append(warnings);
        log->push_back('\n');
    }
    if (warnings)
        openmpt_free_string(warnings);
    openmpt_module_set_log_func(module, openmpt_log_func_silent, nullptr);
    configure(module, end);
    auto* player = new ModulePlayer;
    player->extended = extended;
    player->module = module;
    return player;
}

bool module_plays_from_start(const uint8_t* data, size_t size)
{
    const openmpt_module_initial_ctl skip_length[] = {{"load.skip_subsongs_init", "1"}, {nullptr, nullptr}};
    openmpt_module* module = openmpt_module_create_from_memory2(data, size, openmpt_log_func_silent, nullptr,
                                                                openmpt_error_func_ignore, nullptr, nullptr,
                                                                nullptr, skip_length);
    if (!module)
        return false;
    configure(module, ModuleEnd::loop);
    int16_t frame[2];
    bool plays = openmpt_module_read_interleaved_stereo(module, module_sample_rate, 1, frame) == 1;
    openmpt_module_destroy(module);
    return plays;
}

void module_player_close(ModulePlayer* player)
{
    if (!player)
        return;
    openmpt_module_ext_destroy(player->extended);
    delete player;
}

size_t module_player_render(ModulePlayer* player, int16_t* samples, size_t frames)
{
    return openmpt_module_read_interleaved_stereo(player->module, module_sample_rate, frames, samples);
}

ModulePosition module_player_position(ModulePlayer* player)
{
    ModulePosition position;
    position.order = openmpt_module_get_current_order(player->module);
    position.pattern = openmpt_module_get_current_pattern(player->module);
    position.row = openmpt_module_get_current_row(player->module);
    position.speed = openmpt_module_get_current_speed(player->module);
    position.tempo = openmpt_module_get_current_tempo(player->module);
    return position;
}

bool module_player_seek(ModulePlayer* player, int order, int row)
{
    if (order < 0 || order >= openmpt_module_get_num_orders(player->module) || row < 0)
        return false;
    openmpt_module_ctl_set_boolean(player->module, "seek.sync_samples", 1);
    openmpt_module_set_position_order_row(player->module, order, row);
    return openmpt_module_get_current_order(player->module) == order &&
           openmpt_module_get_current_row(player->module) == row;
}

double module_player_length_seconds(ModulePlayer* player)
{
    return player && player->module ? openmpt_module_get_duration_seconds(player->module) : 0.0;
}

bool module_player_set_silent(ModulePlayer* player, bool silent)
{
    if (player->silent == silent)
        return true;
    openmpt_module_ext_interface_interactive interactive{};
    if (!openmpt_module_ext_get_interface(player->extended, LIBOPENMPT_EXT_C_INTERFACE_INTERACTIVE, &interactive,
                                          sizeof(interactive)))
        return false;
    int32_t channels = openmpt_module_get_num_channels(player->module);
    for (int32_t channel = 0; channel < channels; ++channel)
        interactive.set_channel_volume(player->extended, channel, silent ? 0.0 : 1.0);
    player->silent = silent;
    return true;
}

bool module_player_is_silent(const ModulePlayer* player)
{
    return player->silent;
}
