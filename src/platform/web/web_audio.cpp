// The audio device in a browser page. The song is rendered away from the
// page's thread, where the show runs and which may be busy or held up for
// a while: the page's music worker (music-worker.js) renders a copy of it
// with the music engine, from the frame the show has reached (after a seek
// it goes to the row holding that frame rather than render the song from
// its start: the show then takes its cues from its own timeline), and sends
// its blocks straight to an audio worklet that plays them on the browser's
// audio thread, about three seconds ahead (the page chooses the block size and
// the lead, and has the worker ready the song's start before the show).
// Where the page may not load a
// worklet (a page served over plain http from another machine), a script
// processor node on the page's thread plays the same blocks instead. The
// volume is a gain node after the player and a pause suspends the audio
// context, so the keys act at once whatever is queued. The page makes the
// audio context at the click or key that starts the show (browsers allow
// sound only after one), at the music's own rate, so nothing is resampled.
//
// The page knows at which frame of the audio context each block starts to
// play, and the context's output timestamp says which frame the listener
// hears now. The worker sends the cues it finds with their song frames;
// at each of the show's sleeps and flips, and every few milliseconds of its
// clock readings (web_clock.cpp), the page looks at what is heard and hands
// the show each cue whose row has been heard: no timer of its own runs
// beside the show's own waits.
// Opening returns once the song's start is heard, so that the show's time
// starts with the sound; opened while the show is paused (a seek that lands
// then) it returns at once and the song is heard when the show plays on.
#include <emscripten.h>

#include <cstdint>

#include "platform/web/web_backend.h"

namespace {

// How long opening waits for the song's start to be heard.
constexpr int heard_wait_ms = 3000;
AudioCueCallback cue_callback = nullptr;

// clang-format off
EM_ASYNC_JS(int, page_music_open, (const uint8_t* module, int size, double from, int order, int row, double row_start,
                                    int paused, int wait_ms), {
    var audio = Module["brovanelAudio"];
    var worker = Module["brovanelMusicWorker"];
    if (!audio || !worker)
        return 0;
    // The page's choice of block and lead (it has the worker render the
    // song's start with them before the show).
    var block = Module["brovanelMusicBlock"], lead = Module["brovanelMusicLead"];
    var rate = audio.sampleRate;
    var music = {
        audio: audio, worker: worker, from: from, node: null, gain: null, opened: performance.now(),
        starts: [],      // {frame, frames, at}: a block of the stream and the context frame it began at
        cues: [],        // [song frame, value] found by the worker, not yet heard
        heard: -1,       // the stream frame last reported heard
        starved: 0,      // frames of silence played for want of music, in all
        starvedLate: 0,  // the same from a second after the first block on
        showFrom: 0,     // the show's time (ms) at which the song's frame `from` is heard
        waited: 0,       // the longest a cue waited to be heard after the show's time reached it, ms
        anchor: null,    // {position, page}: a stream position heard at a time of the page's clock
        reanchor: false, // set by a resume: the next position heard is the new anchor
        resumedAt: 0,    // performance.now() when the output moved on after a resume
        stampAt: 0,
        paused: !!paused, // the show is paused: the context stays suspended until it plays on
        mostAhead: 0,    // the farthest the page's clock was from the music, ms
        lagFrom: Module["brovanelClockLag"] || 0,
        failed: "",
    };
    Module["brovanelClockLag"] = music.lagFrom;

    // The context time the listener hears now, in seconds; music.stampAt
    // is when the output last said what it played (performance.now()).
    function outputTime() {
        var now = audio.currentTime;
        if (audio.getOutputTimestamp) {
            var stamp = audio.getOutputTimestamp();
            if (stamp.performanceTime > 0) {
                music.stampAt = stamp.performanceTime;
                return Math.min(now, stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000);
            }
        }
        music.stampAt = performance.now();
        return now - (audio.baseLatency || 0) - (audio.outputLatency || 0);
    }

    // Where in the stream the listener is now, in frames (not whole), or -1
    // before the first. From the last block known to have begun, as if the
    // blocks after it followed without a gap: the page's thread learns of
    // them only when it has its turn, and the worklet has them a second
    // ahead.
    function heardPosition() {
        var now = outputTime() * rate;
        while (music.starts.length > 1 && music.starts[1].at <= now)
            music.starts.shift();
        var start = music.starts[0];
        if (!start || start.at > now)
            return -1;
        return start.frame + (now - start.at);
    }

    // The page's clock follows what is heard: whenever the music is more
    // than `band` ms away from it, the clock's lag behind performance.now()
    // takes the difference beyond that (music that fell behind for a
    // moment, an audio clock a little slower or faster).
    var band = 4;
    function followMusic(position) {
        var pageNow = performance.now() - Module["brovanelClockLag"];
        // After a resume, from what the output says it played since.
        if (music.reanchor && music.stampAt <= music.resumedAt)
            return;
        if (!music.anchor || music.reanchor) {
            music.anchor = {position: position, page: pageNow};
            music.reanchor = false;
            return;
        }
        var ahead = pageNow - (music.anchor.page + 1000 * (position - music.anchor.position) / rate);
        if (ahead > band)
            Module["brovanelClockLag"] += ahead - band;
        else if (ahead < -band)
            Module["brovanelClockLag"] += ahead + band;
        music.mostAhead = Math.max(music.mostAhead, Math.abs(ahead));
    }

    music.service = function() {
        if (audio.state !== "running" || music.paused)
            return;
        var position = heardPosition();
        if (position < 0)
            return;
        followMusic(position);
        var frame = Math.floor(position);
        if (frame <= music.heard)
            return;
        var showMs = Module["_web_show_time_ms"]();
        if (music.heard < 0) {
            music.showFrom = showMs;
            console.log("brovanel-page: the music is heard from show time " + Math.round(showMs) + " ms, " +
                        Math.round(performance.now() - music.opened) + " ms after its device opened");
        }
        music.heard = frame;
        // A cue goes to the show when its row is heard, or will be within
        // the clock's band: the show's time, which follows the music within
        // it, then reaches the row at the same frame as headless.
        var heardSong = music.from + frame + Math.round(band * rate / 1000);
        var showSong = music.from + (showMs - music.showFrom) * rate / 1000;
        while (music.cues.length > 0 && music.cues[0][0] <= heardSong) {
            var cue = music.cues.shift();
            music.waited = Math.max(music.waited, 1000 * (showSong - cue[0]) / rate);
            Module["_web_audio_cue"](cue[0], cue[1]);
        }
    };

    function noteStart(start) {
        if (start.frames)
            music.starts.push(start);
        if (start.starved !== undefined) {
            music.starved = start.starved;
            music.starvedLate = start.starvedLate;
        }
    }

    worker.onmessage = function(event) {
        var message = event.data;
        if (message.cues)
            music.cues.push.apply(music.cues, message.cues);
        else if (message.opened && message.opened.prepared)
            console.log("brovanel-page: the music worker had the song's start ready");
        else if (message.opened)
            console.log("brovanel-page: the music worker loaded the song in " + Math.round(message.opened.load) +
                        " ms, went to its frame " + from +
                        (message.opened.row ? " from its row " + message.opened.row : " from its start") + " in " +
                        Math.round(message.opened.skip) + " ms and rendered its first block in " +
                        Math.round(message.opened.first) + " ms");
        else if (message.error)
            music.failed = message.error;
    };

    var channel = new MessageChannel();
    music.gain = audio.createGain();
    music.gain.gain.value = Module["brovanelVolume"] === undefined ? 1 : Module["brovanelVolume"];
    music.gain.connect(audio.destination);
    if (Module["brovanelWorklet"]) {
        music.node = new AudioWorkletNode(audio, "brovanel-music",
                                          {numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2]});
        music.node.port.onmessage = function(event) { noteStart(event.data); };
        music.node.port.postMessage({port: channel.port2}, [channel.port2]);
        console.log("brovanel-page: the music plays through an audio worklet");
    } else {
        // The script processor plays on the page's thread, which holds the
        // worker's blocks until then.
        var blocks = [], source = channel.port2, first = -1;
        source.onmessage = function(event) { blocks.push(event.data); };
        music.node = audio.createScriptProcessor(block, 0, 2);
        music.node.onaudioprocess = function(event) {
            var left = event.outputBuffer.getChannelData(0);
            var right = event.outputBuffer.getChannelData(1);
            var at = Math.round(event.playbackTime * rate);
            var next = blocks.shift();
            if (!next) {
                left.fill(0);
                right.fill(0);
                if (first >= 0) {
                    music.starved += left.length;
                    if (at - first > rate)
                        music.starvedLate += left.length;
                }
                return;
            }
            if (first < 0)
                first = at;
            left.set(next.left);
            right.set(next.right);
            source.postMessage({played: next.frame + next.left.length});
            music.starts.push({frame: next.frame, frames: next.left.length, at: at});
        };
        music.closePlayer = function() { source.close(); };
        console.log("brovanel-page: the music plays through a script processor (no audio worklet here)");
    }
    music.node.connect(music.gain);
    var bytes = HEAPU8.slice(module, module + size);
    // After a seek the worker goes to the row holding `from` (its cues are
    // not the show's then: they come from the song's timeline).
    var at = order >= 0 ? {order: order, row: row, start: row_start} : null;
    worker.postMessage({open: bytes.buffer, from: from, row: at, block: block, lead: lead, port: channel.port1},
                       [bytes.buffer, channel.port1]);
    Module["brovanelMusic"] = music;
    // Opened by a seek that landed while paused: heard once the show plays
    // on (page_music_pause), nothing to wait for now.
    if (paused) {
        music.reanchor = true;
        return 1;
    }
    audio.resume();

    // The show's time starts when the song's start is heard.
    var deadline = performance.now() + wait_ms;
    while (music.heard < 0 && !music.failed && performance.now() < deadline) {
        await new Promise(function(resolve) { setTimeout(resolve, 1); });
        music.service();
    }
    if (music.failed)
        console.log("brovanel-page: the music worker failed: " + music.failed);
    else if (music.heard < 0)
        console.log("brovanel-page: the music is not heard " + wait_ms + " ms after its device opened; the show goes on");
    return 1;
});

EM_JS(void, page_music_close, (), {
    var music = Module["brovanelMusic"];
    if (!music)
        return;
    var audio = music.audio;
    console.log("brovanel-page: cues waited to be heard up to " + Math.round(music.waited) + " ms after the show's " +
                "time reached them; output latency " +
                Math.round(1000 * ((audio.baseLatency || 0) + (audio.outputLatency || 0))) + " ms");
    console.log("brovanel-page: the page's clock followed the music, up to " + Math.round(music.mostAhead) +
                " ms off it; it fell " + Math.round(Module["brovanelClockLag"] - music.lagFrom) +
                " ms behind performance.now() meanwhile");
    if (music.starved > 0)
        console.log("brovanel-page: the music ran short of blocks for " +
                    Math.round(1000 * music.starved / music.audio.sampleRate) + " ms in all, " +
                    Math.round(1000 * music.starvedLate / music.audio.sampleRate) +
                    " ms of it after its first second");
    music.worker.postMessage("close");
    music.worker.onmessage = null;
    if (music.node.port)
        music.node.port.postMessage("close");
    else
        music.node.onaudioprocess = null;
    if (music.closePlayer)
        music.closePlayer();
    music.node.disconnect();
    music.gain.disconnect();
    Module["brovanelMusic"] = null;
});

// Suspends or resumes the audio context, and returns once it has (or a
// second later), so that the show's clock stops and starts with the sound:
// a resume returns once the context's output has moved on again.
EM_ASYNC_JS(void, page_music_pause, (int paused), {
    var audio = Module["brovanelAudio"];
    if (!audio)
        return;
    var music = Module["brovanelMusic"];
    var deadline = performance.now() + 1000;
    var timeout = new Promise(function(resolve) { setTimeout(resolve, 1000); });
    if (paused) {
        if (music)
            music.paused = true;
        await Promise.race([audio.suspend(), timeout]);
        return;
    }
    function output() {
        return audio.getOutputTimestamp ? audio.getOutputTimestamp().contextTime : audio.currentTime;
    }
    var before = output();
    await Promise.race([audio.resume(), timeout]);
    while (output() <= before && performance.now() < deadline)
        await new Promise(function(resolve) { setTimeout(resolve, 1); });
    // The music stood still while the page's clock went on: it follows the
    // music again from where it is heard now.
    if (music) {
        music.paused = false;
        music.reanchor = true;
        music.resumedAt = performance.now();
    }
});

EM_JS(void, page_music_volume, (int percent), {
    Module["brovanelVolume"] = percent / 100;
    var music = Module["brovanelMusic"];
    if (music)
        music.gain.gain.setValueAtTime(percent / 100, music.audio.currentTime);
});
// clang-format on

bool open_song(const uint8_t* module, size_t size, const SongStart& start, AudioCueCallback cue, std::string* error)
{
    cue_callback = cue;
    // No row: -1, and the worker renders the song from its start.
    int order = start.at_row ? start.order : -1;
    int row = start.at_row ? start.row : -1;
    double row_start = start.at_row ? static_cast<double>(start.row_start) : -1;
    if (!page_music_open(module, static_cast<int>(size), static_cast<double>(start.from_frame), order, row, row_start,
                         start.paused ? 1 : 0, heard_wait_ms)) {
        cue_callback = nullptr;
        *error = "this browser has no Web Audio, or the page no music worker";
        return false;
    }
    return true;
}

bool open_device(int, AudioRenderCallback, AudioHeardCallback, std::string* error)
{
    *error = "the page's music renders in its worker";
    return false;
}

void close_device()
{
    page_music_close();
    cue_callback = nullptr;
}

void pause_device(bool paused)
{
    page_music_pause(paused ? 1 : 0);
}

void set_volume(int percent)
{
    page_music_volume(percent);
}

AudioDeviceBackend make_backend()
{
    AudioDeviceBackend device;
    device.open = open_device;
    device.close = close_device;
    device.pause = pause_device;
    device.open_song = open_song;
    device.set_volume = set_volume;
    return device;
}

const AudioDeviceBackend backend = make_backend();

}  // namespace

// Called by the page for each cue once its row is heard: the song frame at
// which the row starts, and the cue's value.
extern "C" EMSCRIPTEN_KEEPALIVE void web_audio_cue(double song_frame, int value)
{
    if (cue_callback && song_frame >= 0)
        cue_callback(static_cast<uint64_t>(song_frame), static_cast<uint8_t>(value));
}

const AudioDeviceBackend* web_audio_backend()
{
    return &backend;
}
