// The audio device in a browser page. The music renders on the page's
// thread, in blocks of 1024 frames of 48 kHz 16-bit stereo, and goes to an
// audio worklet that plays them on the browser's audio thread, kept about
// 170 ms ahead of it (the page's thread may pause that long now and then). Where the page may not load a worklet (a page served
// over plain http from another machine), a script processor node pulls the
// blocks instead. The page makes the audio context at the click or key that
// starts the show (browsers allow sound only after one), at the music's own
// rate, so nothing is resampled.
//
// Either way the page knows at which frame of the audio context each block
// starts to play, and the context's output timestamp says which frame the
// listener hears now: every few milliseconds the page reports the stream
// frame being heard, and the cues go out by it. The page does this (and
// sends the worklet its blocks) at each of the show's sleeps too, and
// whenever the worklet asks: a show that keeps the page's thread busy
// with short turns can hold its timers back.
#include <emscripten.h>

#include <cstdint>
#include <vector>

#include "platform/web/web_backend.h"

namespace {

constexpr int block_frames = 1024;
constexpr int lead_frames = 8 * block_frames;
AudioRenderCallback render_callback = nullptr;
AudioHeardCallback heard_callback = nullptr;
std::vector<int16_t> block(2 * block_frames);

// clang-format off
EM_JS(int, page_audio_open, (int rate, int frames, int lead), {
    var audio = Module["brovanelAudio"];
    if (!audio) {
        var Context = window.AudioContext || window.webkitAudioContext;
        if (!Context)
            return 0;
        audio = new Context({sampleRate: rate});
        Module["brovanelAudio"] = audio;
    }
    var music = {
        audio: audio, rate: rate, node: null, timer: 0, opened: performance.now(),
        starts: [],     // {frame, frames, at}: a block of the stream and the context frame it began at
        sent: 0,        // stream frames rendered
        begun: 0,       // stream frames the worklet has begun to play
        heard: -1,      // the stream frame last reported heard
        starved: 0,     // frames of silence the worklet played for want of music
    };

    // The next block of the music into two float channels of one length;
    // false once the device is closed.
    function render(left, right) {
        var length = left.length;
        var samples = Module["_web_audio_pull"](length);
        if (!samples)
            return false;
        var pcm = HEAP16.subarray(samples >> 1, (samples >> 1) + 2 * length);
        for (var i = 0; i < length; ++i) {
            left[i] = pcm[2 * i] / 32768;
            right[i] = pcm[2 * i + 1] / 32768;
        }
        return true;
    }

    // The context time the listener hears now, in seconds.
    function outputTime() {
        var now = audio.currentTime;
        if (audio.getOutputTimestamp) {
            var stamp = audio.getOutputTimestamp();
            if (stamp.performanceTime > 0)
                return Math.min(now, stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000);
        }
        return now - (audio.baseLatency || 0) - (audio.outputLatency || 0);
    }

    // The stream frame heard now, or -1 before the first.
    function heardFrame() {
        var now = outputTime() * rate;
        while (music.starts.length > 1 && music.starts[1].at <= now)
            music.starts.shift();
        var start = music.starts[0];
        if (!start || start.at > now)
            return -1;
        return start.frame + Math.min(Math.floor(now - start.at), start.frames - 1);
    }

    function reportHeard() {
        if (audio.state !== "running")
            return;
        var frame = heardFrame();
        if (frame <= music.heard)
            return;
        if (music.heard < 0) {
            var from = Module["_web_show_time_ms"]() - 1000 * frame / rate;
            console.log("brovanel-page: the music is heard from show time " + Math.round(from) + " ms, " +
                        Math.round(performance.now() - music.opened - 1000 * frame / rate) +
                        " ms after its device opened");
        }
        music.heard = frame;
        Module["_web_audio_heard"](frame);
    }

    function feedWorklet() {
        while (music.sent - music.begun < lead) {
            var left = new Float32Array(frames), right = new Float32Array(frames);
            if (!render(left, right))
                return;
            music.node.port.postMessage({frame: music.sent, left: left, right: right}, [left.buffer, right.buffer]);
            music.sent += frames;
        }
    }

    if (Module["brovanelWorklet"]) {
        music.node = new AudioWorkletNode(audio, "brovanel-music",
                                          {numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2]});
        music.node.port.onmessage = function(event) {
            if (event.data.frames) {
                music.starts.push(event.data);
                music.begun = event.data.frame + event.data.frames;
            }
            music.starved = event.data.starved;
            music.service();
        };
        music.service = function() {
            feedWorklet();
            reportHeard();
        };
        music.service();
        music.timer = setInterval(music.service, 4);
        console.log("brovanel-page: the music plays through an audio worklet");
    } else {
        music.node = audio.createScriptProcessor(frames, 0, 2);
        music.node.onaudioprocess = function(event) {
            var left = event.outputBuffer.getChannelData(0);
            var right = event.outputBuffer.getChannelData(1);
            if (!render(left, right)) {
                left.fill(0);
                right.fill(0);
                return;
            }
            music.starts.push({frame: music.sent, frames: left.length, at: Math.round(event.playbackTime * rate)});
            music.sent += left.length;
        };
        music.service = reportHeard;
        music.timer = setInterval(music.service, 4);
        console.log("brovanel-page: the music plays through a script processor (no audio worklet here)");
    }
    music.node.connect(audio.destination);
    Module["brovanelMusic"] = music;
    audio.resume();
    return 1;
});

EM_JS(void, page_audio_close, (), {
    var music = Module["brovanelMusic"];
    if (!music)
        return;
    clearInterval(music.timer);
    if (music.starved > 0)
        console.log("brovanel-page: the music ran short of blocks for " +
                    Math.round(1000 * music.starved / music.rate) + " ms in all");
    if (music.node.port)
        music.node.port.postMessage("close");
    else
        music.node.onaudioprocess = null;
    music.node.disconnect();
    Module["brovanelMusic"] = null;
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

bool open_device(int rate, AudioRenderCallback render, AudioHeardCallback heard, std::string* error)
{
    render_callback = render;
    heard_callback = heard;
    if (!page_audio_open(rate, block_frames, lead_frames)) {
        render_callback = nullptr;
        heard_callback = nullptr;
        *error = "this browser has no Web Audio";
        return false;
    }
    return true;
}

void close_device()
{
    page_audio_close();
    render_callback = nullptr;
    heard_callback = nullptr;
}

void pause_device(bool paused)
{
    page_audio_pause(paused ? 1 : 0);
}

const AudioDeviceBackend backend = {open_device, close_device, pause_device, true};

}  // namespace

// Called by the page for each block it sends on: the block's samples,
// interleaved; none once the device is closed.
extern "C" EMSCRIPTEN_KEEPALIVE int16_t* web_audio_pull(int frames)
{
    if (!render_callback || frames <= 0 || frames > block_frames)
        return nullptr;
    render_callback(block.data(), frames);
    return block.data();
}

// Called by the page as the output moves on: the stream frame heard now.
extern "C" EMSCRIPTEN_KEEPALIVE void web_audio_heard(double frame)
{
    if (heard_callback && frame >= 0)
        heard_callback(static_cast<uint64_t>(frame));
}

const AudioDeviceBackend* web_audio_backend()
{
    return &backend;
}
