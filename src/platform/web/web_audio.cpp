// The audio device in a browser page: a WebAudio processor node pulls
// 48 kHz 16-bit stereo from the music on the page's thread, in blocks of
// 1024 frames (about 21 ms). The page makes the audio context at the click
// or key that starts the show (browsers allow sound only after one); the
// context is asked for the music's own rate, so nothing is resampled.
#include <emscripten.h>

#include <cstdint>
#include <vector>

#include "platform/web/web_backend.h"

namespace {

constexpr int block_frames = 1024;
AudioRenderCallback render_callback = nullptr;
std::vector<int16_t> block(2 * block_frames);

// clang-format off
EM_JS(int, page_audio_open, (int rate, int frames), {
    var audio = Module["brovanelAudio"];
    if (!audio) {
        var Context = window.AudioContext || window.webkitAudioContext;
        if (!Context)
            return 0;
        audio = new Context({sampleRate: rate});
        Module["brovanelAudio"] = audio;
    }
    var node = audio.createScriptProcessor(frames, 0, 2);
    var opened = performance.now();
    var first = true;
    node.onaudioprocess = function(event) {
        if (first) {
            first = false;
            console.log("brovanel-page: first music block pulled " + Math.round(performance.now() - opened) +
                        " ms after the device opened; output latency " +
                        Math.round(1000 * ((audio.baseLatency || 0) + (audio.outputLatency || 0))) + " ms");
        }
        var left = event.outputBuffer.getChannelData(0);
        var right = event.outputBuffer.getChannelData(1);
        var samples = Module["_web_audio_pull"](left.length);
        if (!samples) {
            left.fill(0);
            right.fill(0);
            return;
        }
        var pcm = HEAP16.subarray(samples >> 1, (samples >> 1) + 2 * left.length);
        for (var i = 0; i < left.length; ++i) {
            left[i] = pcm[2 * i] / 32768;
            right[i] = pcm[2 * i + 1] / 32768;
        }
    };
    node.connect(audio.destination);
    Module["brovanelAudioNode"] = node;
    audio.resume();
    return 1;
});

EM_JS(void, page_audio_close, (), {
    var node = Module["brovanelAudioNode"];
    if (node) {
        node.onaudioprocess = null;
        node.disconnect();
        Module["brovanelAudioNode"] = null;
    }
});

EM_JS(void, page_audio_pause, (int paused), {
    var audio = Module["brovanelAudio"];
    if (audio) {
        if (paused)
            audio.suspend();
        else
            audio.resume();
    }
});
// clang-format on

bool open_device(int rate, AudioRenderCallback render, std::string* error)
{
    render_callback = render;
    if (!page_audio_open(rate, block_frames)) {
        render_callback = nullptr;
        *error = "this browser has no Web Audio";
        return false;
    }
    return true;
}

void close_device()
{
    page_audio_close();
    render_callback = nullptr;
}

void pause_device(bool paused)
{
    page_audio_pause(paused ? 1 : 0);
}

const AudioDeviceBackend backend = {open_device, close_device, pause_device};

}  // namespace

// Called by the processor node for each block it plays: the block's
// samples, interleaved; none once the device is closed.
extern "C" EMSCRIPTEN_KEEPALIVE int16_t* web_audio_pull(int frames)
{
    if (!render_callback || frames <= 0 || frames > block_frames)
        return nullptr;
    render_callback(block.data(), frames);
    return block.data();
}

const AudioDeviceBackend* web_audio_backend()
{
    return &backend;
}
