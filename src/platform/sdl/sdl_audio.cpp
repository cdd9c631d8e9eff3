// The audio device: SDL pulls 48 kHz 16-bit stereo from the music.
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/sdl/sdl_backend.h"

namespace {

SDL_AudioDeviceID device = 0;
AudioRenderCallback render_callback = nullptr;

// Sound libraries under SDL (ALSA's among them) print their own
// complaints on stderr when there is no sound card; we report the failure
// ourselves in one line, so their output is set aside while the device
// opens. Runs on the main thread at start-up, before any other thread.
class QuietStderr {
public:
    QuietStderr()
    {
        std::fflush(stderr);
        saved_ = dup(2);
        int null_fd = open("/dev/null", O_WRONLY);
        if (saved_ >= 0 && null_fd >= 0)
            dup2(null_fd, 2);
        if (null_fd >= 0)
            close(null_fd);
    }
    ~QuietStderr()
    {
        if (saved_ >= 0) {
            dup2(saved_, 2);
            close(saved_);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

void pull(void*, Uint8* stream, int length)
{
    int frames = length / 4;
    render_callback(reinterpret_cast<int16_t*>(stream), frames);
}

bool start_device(int rate, AudioRenderCallback render, int* queued_frames, std::string* error);

bool open_device(int rate, AudioRenderCallback render, AudioHeardCallback, std::string* error)
{
    QuietStderr quiet;
    sdl_leave_signals_alone();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        *error = SDL_GetError();
        return false;
    }
    return start_device(rate, render, nullptr, error);
}

// SDL's drivers that play to nobody, at a pace of their own.
bool plays_to_nobody(const char* driver)
{
    return driver && (SDL_strcmp(driver, "dummy") == 0 || SDL_strcmp(driver, "disk") == 0);
}

bool open_device_early(int rate, AudioRenderCallback render, int* queued_frames, std::string* error)
{
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        *error = SDL_GetError();
        return false;
    }
    if (plays_to_nobody(SDL_GetCurrentAudioDriver())) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        error->clear();
        return false;
    }
    return start_device(rate, render, queued_frames, error);
}

// A sound server's stream: a buffer of about 21 ms, so that a pull that
// wakes late on a busy machine does not leave the stream without sound (the
// show allows for the latency it brings).
constexpr int server_buffer_frames = 1024;

bool start_device(int rate, AudioRenderCallback render, int* queued_frames, std::string* error)
{
    render_callback = render;
    SDL_AudioSpec want = {};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    // 512 frames, about 11 ms: small enough that cues keep close to the picture.
    want.samples = queued_frames ? server_buffer_frames : 512;
    want.callback = pull;
    SDL_AudioSpec have = {};
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        *error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // A pull refills the buffer it plays next: about one buffer is queued
    // ahead of what is heard.
    if (queued_frames)
        *queued_frames = have.samples;
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void close_device()
{
    if (device != 0) {
        SDL_CloseAudioDevice(device);
        device = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void pause_device(bool paused)
{
    if (device != 0)
        SDL_PauseAudioDevice(device, paused ? 1 : 0);
}

AudioDeviceBackend make_backend()
{
    AudioDeviceBackend made = {open_device, close_device, pause_device};
    made.open_early = open_device_early;
    return made;
}

const AudioDeviceBackend backend = make_backend();

}  // namespace

const AudioDeviceBackend* sdl_audio_backend()
{
    return &backend;
}
