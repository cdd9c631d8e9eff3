#include "capture/capture.h"

#include <algorithm>
#include <cctype>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "capture/png_frames.h"
#include "capture/png_queue.h"
#include "capture/video_feed.h"
#include "music/music_output.h"
#include "platform/clock.h"
#include "platform/virtual_clock.h"
#include "platform/ffmpeg_process.h"
#include "platform/messages.h"
#include "platform/folders.h"
#include "platform/headless_display.h"
#include "platform/indexed_source.h"
#include "platform/input_pipe.h"
#include "platform/output_file.h"
#include "platform/processors.h"
#include "platform/stop_signals.h"
#include "platform/wav_file.h"

namespace {

// "1 frame", "N frames".
std::string frames_text(unsigned long long count)
{
    return std::to_string(count) + (count == 1 ? " frame" : " frames");
}

enum class Target { none, folder, video };

// A video container ffmpeg writes, chosen by the file name's extension
// (in any case), with codecs that suit it.
struct Container {
    const char* extension;
    const char* format;  // ffmpeg's muxer
    std::vector<std::string> video_codec;  // none: H.264 as --quality says
    std::vector<std::string> audio_codec;
    bool faststart;  // the index at the front, for players that stream
};

const Container containers[] = {
    {".mp4", "mp4", {}, {"-c:a", "aac", "-b:a", "192k"}, true},
    {".mov", "mov", {}, {"-c:a", "aac", "-b:a", "192k"}, true},
    {".mkv", "matroska", {}, {"-c:a", "aac", "-b:a", "192k"}, false},
    {".webm", "webm",
     {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-row-mt", "1", "-crf", "24", "-b:v",
      "0", "-pix_fmt", "yuv420p"},
     {"-c:a", "libopus", "-b:a", "160k"}, false},
};

// x264's settings for each --quality, chosen by their size and SSIM over
// the whole show (bench/capture_quality.sh; the figures are in
// bench/README.md, and --help states them): fast the quickest, balanced a
// file to share, best the highest SSIM; none both larger and worse than
// another.
std::vector<std::string> h264_settings(CaptureQuality quality)
{
    switch (quality) {
    case CaptureQuality::fast: return {"-c:v", "libx264", "-preset", "ultrafast", "-crf", "15"};
    case CaptureQuality::balanced: return {"-c:v", "libx264", "-preset", "veryfast", "-crf", "18"};
    case CaptureQuality::best: return {"-c:v", "libx264", "-preset", "medium", "-crf", "12"};
    }
    return {};
}

struct Capture {
    Target target = Target::none;
    std::string path;           // the folder or the video file, as the user gave it
    const Container* container = nullptr;
    // A video's private file beside it (platform/output_file.h), handed to
    // ffmpeg as the open file it is, which takes the video's name once
    // ffmpeg has finished it.
    PrivateFile video_file;
    std::string audio_path;     // audio.wav in the folder
    // Held from start to finish: the folder's own lock, or PATH.lock
    // beside a video; a second capture to the same target is refused.
    WriteLock lock;
    std::string ffmpeg_said;    // what the ffmpeg runs said, for relay_ffmpeg_log
    int width = 0;
    int height = 0;
    // A video's frames go to the feed (video_feed.h), PNG files' to
    // capture/png_frames.h.
    std::vector<uint8_t> shown;
    // A video's sound, from its time 0: what was handed to the feed, and
    // what came after it, held back while it reaches past the end the
    // recording has if the show ends now (so that it never outlasts the
    // frames; the encoder needs it as soon as it is made).
    uint64_t sound_handed = 0;
    std::vector<int16_t> held_for_frames;  // interleaved stereo
    uint64_t next_frame = 0;     // number of the next frame to write
    FfmpegHandle encoder;
    WavWriter audio;
    uint32_t last_progress_ms = 0;
    // Starting at the first frame shown (--start): until it comes the
    // sound is held back, only its last second kept; then the capture's
    // time 0 is that frame's refresh boundary.
    bool waiting_for_first_frame = false;
    std::vector<int16_t> held_sound;  // interleaved stereo
    uint64_t sound_received = 0;      // frames of sound since virtual time 0
    // Capture frames sample the show at instants k / fps of show time; a
    // capture that starts late (--start) begins at the first instant on or
    // after its first shown frame, so its frames are those of a full
    // capture from that instant on.
    uint64_t first_instant = 0;  // k of capture frame 0
    uint64_t begin_no_earlier_than = 0;  // a start at a time: no instant before it
    uint64_t origin = 0;         // sample position of capture frame 0
    uint64_t end = 0;            // no frame instant at or after it (0: none)
    // A late start with --seconds: that long from time 0 exactly, the show
    // asked through play_to to go on to there.
    uint64_t length = 0;
    void (*play_to)(uint32_t ms) = nullptr;
    bool failed = false;
    std::string failure;
};

Capture capture;
int frame_rate = 60;
CaptureQuality capture_quality = CaptureQuality::balanced;
bool empty_folder_first = false;  // --force
// --capture-size, 0 for the frame's own; and the picture's fit, as the
// window's.
int capture_size_width = 0;
int capture_size_height = 0;
PictureAspect capture_aspect = PictureAspect::four_three;
bool capture_integer_scale = false;

// Sample position of capture instant k: ceil(k x 48000 / fps).
uint64_t instant_time(uint64_t k)
{
    uint64_t rate = static_cast<uint64_t>(frame_rate);
    return (k * virtual_samples_per_second + rate - 1) / rate;
}

// The first capture instant at or after sample position `samples`.
uint64_t first_instant_from(uint64_t samples)
{
    uint64_t k = samples * static_cast<uint64_t>(frame_rate) / virtual_samples_per_second;
    while (k > 0 && instant_time(k - 1) >= samples)
        --k;
    while (instant_time(k) < samples)
        ++k;
    return k;
}

void capture_audio_from(const int16_t* samples, size_t frames);

void fail(const std::string& reason)
{
    if (!capture.failed) {
        capture.failed = true;
        capture.failure = reason;
        say("capture: %s", reason.c_str());
    }
}

std::string errno_text()
{
    return errno != 0 ? std::strerror(errno) : "write error";
}

// Replaces each `from` in `text` by `to`; a `from` that ends in a digit
// only where no digit follows ("/proc/self/fd/7" is not "/proc/self/fd/71").
void replace_all(std::string& text, const std::string& from, const std::string& to)
{
    if (from.empty())
        return;
    bool numbered = std::isdigit(static_cast<unsigned char>(from.back())) != 0;
    for (size_t at = text.find(from); at != std::string::npos;) {
        size_t after = at + from.size();
        if (numbered && after < text.size() && std::isdigit(static_cast<unsigned char>(text[after]))) {
            at = text.find(from, after);
            continue;
        }
        text.replace(at, from.size(), to);
        at = text.find(from, at + to.size());
    }
}

// Replaces each name of a private file in ffmpeg's words (as given to it,
// and as a plain path) by the user's path.
std::string in_user_terms(std::string text)
{
    for (const PrivateFile* file : {&capture.video_file}) {
        if (file->fd < 0 || file->name.empty())
            continue;
        for (const std::string& given : {ffmpeg_fd_argument(file->fd, file->name), ffmpeg_file_argument(file->name)}) {
            replace_all(text, given, capture.path);
            replace_all(text, given.substr(5), capture.path);
        }
        replace_all(text, file->name, capture.path);
    }
    return text;
}

// Why the encoder stopped, in its own last words: it is waited for, and
// what it said is kept for relay_ffmpeg_log.
std::string encoder_reason()
{
    video_feed_finish();
    ffmpeg_finish(*capture.encoder);
    capture.ffmpeg_said += ffmpeg_said(*capture.encoder);
    std::string said = last_lines(in_user_terms(ffmpeg_said(*capture.encoder)), 3);
    capture.encoder.reset();
    return said.empty() ? "" : " (ffmpeg: " + said + ")";
}

// The encoder stopped taking its inputs: in its own words when it gave
// any (a full disk), otherwise as it looked from here.
void fail_encoder_stopped()
{
    std::string reason = encoder_reason();
    fail((reason.empty() ? "ffmpeg stopped taking frames for " : "ffmpeg failed to write ") + capture.path + reason);
}

// A video's sound handed to the feed up to sample position `until` of the
// recording (its time 0 at 0), as far as it has come; with `pad`, silence
// makes up what has not.
void hand_sound_until(uint64_t until, bool pad)
{
    if (capture.sound_handed >= until)
        return;
    uint64_t held = capture.held_for_frames.size() / 2;
    uint64_t take = std::min(held, until - capture.sound_handed);
    video_feed_sound(capture.held_for_frames.data(), static_cast<size_t>(take));
    capture.held_for_frames.erase(capture.held_for_frames.begin(),
                                  capture.held_for_frames.begin() + static_cast<ptrdiff_t>(2 * take));
    capture.sound_handed += take;
    if (pad && capture.sound_handed < until) {
        std::vector<int16_t> silence(static_cast<size_t>(2 * (until - capture.sound_handed)), 0);
        video_feed_sound(silence.data(), silence.size() / 2);
        capture.sound_handed = until;
    }
}

// The sound as far as the recording reaches if the show ends now.
void hand_sound_of_frames()
{
    if (capture.target == Target::video && video_feed_running())
        hand_sound_until(capture_end_time() - capture.origin, false);
}

void write_shown_frame()
{
    if (capture.failed)
        return;
    if (capture.target == Target::folder) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%06llu.png",
                      static_cast<unsigned long long>(capture.next_frame));
        std::string reason;
        if (png_queue_failed(&reason)) {
            fail(reason);
            return;
        }
        png_queue_push(capture.next_frame, capture.path + name, png_frames_shown(capture.width, capture.height));
    } else if (capture.target == Target::video) {
        if (video_feed_failed()) {
            fail_encoder_stopped();
            return;
        }
        video_feed_write(1);
    }
    ++capture.next_frame;
}

// Writes the frame shown so far for every frame instant before sample
// position `samples`.
void write_frames_before(uint64_t samples)
{
    if (capture.end != 0 && samples > capture.end)
        samples = capture.end;
    while (capture_frame_time(capture.next_frame) < samples && !capture.failed)
        write_shown_frame();
    hand_sound_of_frames();
    uint32_t ms = platform_clock_peek();
    if (ms - capture.last_progress_ms >= 5000) {
        capture.last_progress_ms = ms;
        say("capture: %u.%03u s of show, %s written", ms / 1000, ms % 1000,
            frames_text(capture.next_frame).c_str());
    }
}

// One ffmpeg run makes the video: the frames on its standard input (yuv420p
// of the recording's size, video_feed.h), the sound on a second pipe, both
// encoded and muxed into the video's private file.
bool start_encoder(const PixelFormatInfo& format)
{
    VideoFeedSettings feed;
    feed.frame_width = capture.width;
    feed.frame_height = capture.height;
    feed.format = format;
    feed.width = capture_size_width > 0 ? capture_size_width : capture.width;
    feed.height = capture_size_height > 0 ? capture_size_height : capture.height;
    feed.aspect = capture_aspect;
    feed.integer_scale = capture_integer_scale;
    InputPipe sound;
    if (!input_pipe_open(&sound, 1 << 20)) {
        fail("cannot start ffmpeg for " + capture.path + ": " + errno_text());
        return false;
    }
    char size[32];
    std::snprintf(size, sizeof size, "%dx%d", feed.width, feed.height);
    std::string rate = std::to_string(frame_rate);
    std::vector<std::string> args = {
        "ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
        "-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", size, "-r", rate, "-i", "pipe:0",
        // The sound is raw: nothing to look for in it before starting, and
        // it comes only as fast as the frames do.
        "-probesize", "32", "-analyzeduration", "0",
        "-f", "s16le", "-ar", std::to_string(virtual_samples_per_second), "-ac", "2",
        "-i", "pipe:" + std::to_string(sound.read_fd), "-map", "0:v", "-map", "1:a",
    };
    std::vector<std::string> codec = capture.container->video_codec;
    if (codec.empty())
        codec = h264_settings(capture_quality);
    args.insert(args.end(), codec.begin(), codec.end());
    args.insert(args.end(), capture.container->audio_codec.begin(), capture.container->audio_codec.end());
    if (capture.container->faststart)
        args.insert(args.end(), {"-movflags", "+faststart"});
    args.insert(args.end(), {"-f", capture.container->format,
                             ffmpeg_fd_argument(capture.video_file.fd, capture.video_file.name)});
    capture.encoder = ffmpeg_start(args, true, {capture.video_file.fd, sound.read_fd});
    input_pipe_close(&sound.read_fd);
    if (!capture.encoder) {
        input_pipe_close(&sound.write_fd);
        fail("cannot start ffmpeg for " + capture.path);
        return false;
    }
    // Room in the pipe for half a frame: the converting thread blocks in the
    // middle of each frame until the encoder reads it, so that a failed
    // encoder is noticed at once, and a whole frame is never more than one
    // wake-up away.
    ffmpeg_set_input_room(*capture.encoder, std::max<size_t>(video_feed_frame_bytes(feed) / 2, 65536));
    video_feed_start(capture.encoder.get(), sound.write_fd, feed);
    return true;
}

// Whether two strings are equal ignoring the case of ASCII letters.
bool same_letters(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

const Container* container_for(const std::string& target)
{
    for (const Container& c : containers) {
        size_t n = std::strlen(c.extension);
        if (target.size() > n && same_letters(target.c_str() + target.size() - n, c.extension))
            return &c;
    }
    return nullptr;
}

// The extension of the last part of the path (".png" in "a.b/c.png"), or
// "" when it has none or the path ends in a slash.
std::string extension_of(const std::string& target)
{
    size_t slash = target.find_last_of('/');
    size_t dot = target.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot + 1 == target.size() ||
        dot == (slash == std::string::npos ? 0 : slash + 1))
        return "";
    return target.substr(dot);
}

std::string accepted_containers()
{
    std::string list;
    for (const Container& c : containers)
        list += (list.empty() ? "" : ", ") + std::string(c.extension);
    return list;
}

// Prints what ffmpeg said, each temporary file named by the user's path.
void relay_ffmpeg_log()
{
    std::string said = in_user_terms(capture.ffmpeg_said);
    size_t start = 0;
    while (start < said.size()) {
        size_t end = said.find('\n', start);
        if (end == std::string::npos)
            end = said.size();
        say("capture: ffmpeg: %s", said.substr(start, end - start).c_str());
        start = end + 1;
    }
}

// Every private file of a video capture, whatever happened.
void remove_temporaries()
{
    discard_private_file(&capture.video_file);
}

// The folder's audio.wav after a failure: the sound that reached the disk,
// no longer than the frames, with a header that says so; removed when even
// that cannot be done.
void finish_audio_after_failure()
{
    if (!capture.audio.finish_after_failure(capture_frame_time(capture.next_frame) - capture.origin))
        std::remove(capture.audio_path.c_str());
}

// The last line of a capture: exactly what is on disk.
void report_result()
{
    unsigned long long frames = capture.next_frame;
    if (stop_signal_received() != 0)
        say("capture: ended by %s", stop_signal_received() == SIGINT ? "SIGINT" : "SIGTERM");
    if (capture.target == Target::video) {
        if (capture.failed)
            say("capture: %s not written", capture.path.c_str());
        else
            say("capture: %s written to %s", frames_text(frames).c_str(), capture.path.c_str());
        return;
    }
    say("capture: %s written to %s%s", frames_text(frames).c_str(), capture.path.c_str(),
        capture.failed ? " before it stopped" : "");
}

}  // namespace

namespace {
// What the display and the music hand the recording while it runs.
const HeadlessRecorder frame_recorder = {capture_frame, capture_should_stop, capture_frame_from};
const MusicRecorder sound_recorder = {capture_audio, capture_end_time};
}  // namespace

namespace {

// Whether a folder capture writes files named `name`: frame-*.png and
// audio.wav, and their private names (NAME.XXXXXX.part) left by a capture
// cut short.
bool capture_file_name(const std::string& name, bool* unfinished)
{
    std::string base = name;
    *unfinished = base.size() > 12 && base.compare(base.size() - 5, 5, ".part") == 0 && base[base.size() - 12] == '.';
    if (*unfinished)
        base.resize(base.size() - 12);
    if (base == "audio.wav")
        return true;
    return base.size() > 10 && base.compare(0, 6, "frame-") == 0 && base.compare(base.size() - 4, 4, ".png") == 0;
}

// "1200 frames, audio.wav and 2 unfinished files".
std::string older_capture_text(const std::vector<std::string>& names)
{
    size_t frames = 0, unfinished_files = 0;
    bool audio = false;
    for (const std::string& name : names) {
        bool unfinished = false;
        capture_file_name(name, &unfinished);
        if (unfinished)
            ++unfinished_files;
        else if (name == "audio.wav")
            audio = true;
        else
            ++frames;
    }
    std::vector<std::string> parts;
    if (frames > 0)
        parts.push_back(std::to_string(frames) + (frames == 1 ? " frame" : " frames"));
    if (audio)
        parts.push_back("audio.wav");
    if (unfinished_files > 0)
        parts.push_back(std::to_string(unfinished_files) + (unfinished_files == 1 ? " unfinished file" : " unfinished files"));
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return text;
}

// A folder capture's target: made when missing, locked for this capture
// alone, and holding no older capture's files (--force removes those, and
// nothing else, first).
bool prepare_folder(const std::string& target, std::string* error)
{
    PathKind kind = path_kind(target);
    std::string reason;
    if (kind == PathKind::missing) {
        if (!make_folder(target, &reason)) {
            *error = "cannot create capture folder " + target + ": " + reason;
            return false;
        }
    } else if (kind != PathKind::folder) {
        *error = "capture target " + target + " is neither a folder nor a video name (" + accepted_containers() +
                 ")";
        return false;
    }
    bool busy = false;
    if (!lock_folder(target, &capture.lock, &busy, &reason)) {
        *error = busy ? "--capture " + target +
                            ": another capture is writing into this folder; wait for it to end or choose another folder"
                      : "cannot lock capture folder " + target + ": " + reason;
        return false;
    }
    std::vector<std::string> names, older;
    if (!folder_names(target, &names, &reason)) {
        *error = "cannot read capture folder " + target + ": " + reason;
        return false;
    }
    for (const std::string& name : names) {
        bool unfinished = false;
        if (capture_file_name(name, &unfinished))
            older.push_back(name);
    }
    if (older.empty())
        return true;
    std::sort(older.begin(), older.end());
    std::string what = older_capture_text(older);
    if (!empty_folder_first) {
        *error = "--capture " + target + " already holds an older capture (" + what +
                 "); give --force to remove it first, or choose another folder";
        return false;
    }
    for (const std::string& name : older) {
        if (!remove_name(target + "/" + name, &reason)) {
            *error = "--force: cannot remove " + target + "/" + name + ": " + reason;
            return false;
        }
    }
    say("capture: --force: removed the older capture in %s (%s); nothing else in it was touched", target.c_str(),
        what.c_str());
    return true;
}

// A video's target: locked for this capture alone (PATH.lock beside it),
// not there yet unless --force replaces it, with private files for the
// video and its sound.
bool prepare_video(const std::string& target, std::string* error)
{
    std::string reason, lock = target + ".lock";
    bool busy = false;
    if (!lock_file(lock, &capture.lock, &busy, &reason)) {
        *error = busy ? "--capture " + target + ": another capture is writing it; wait for it to end or choose another name"
                      : "--capture " + target + ": cannot lock " + lock + ": " + reason;
        return false;
    }
    if (path_kind(target) != PathKind::missing && !empty_folder_first) {
        *error = "--capture " + target + ": the file is already there; give --force to replace it, or choose "
                 "another name";
        return false;
    }
    if (!make_private_file(target, &capture.video_file, &reason)) {
        *error = "cannot write " + target + ": " + reason;
        return false;
    }
    return true;
}

// The sound's file for a folder: its audio.wav,
// which takes its name at once (a capture killed outright leaves it there,
// its header up to date to the last second).
bool open_sound(std::string* error)
{
    std::string reason;
    int fd = -1;
    // A video's sound goes into the encoder with its frames (start_encoder).
    if (capture.target == Target::video)
        return true;
    PrivateFile file;
    capture.audio_path = capture.path + "/audio.wav";
    if (make_private_file(capture.audio_path, &file, &reason) &&
        publish_private_file(&file, capture.audio_path, &reason)) {
        fd = file.fd;
        file.fd = -1;
    }
    discard_private_file(&file);
    errno = 0;
    if (fd >= 0 && capture.audio.open(fd, virtual_samples_per_second, 2))
        return true;
    if (reason.empty())
        reason = errno_text();
    *error = "cannot write " + capture.audio_path + ": " + reason;
    if (fd >= 0)
        std::remove(capture.audio_path.c_str());
    return false;
}

// A start that failed leaves nothing of its own behind and holds no lock.
bool refuse_start()
{
    remove_temporaries();
    release_lock(&capture.lock);
    capture.target = Target::none;
    return false;
}

}  // namespace

bool capture_writes_video(const std::string& target)
{
    return path_kind(target) != PathKind::folder && container_for(target) != nullptr;
}

void capture_set_force(bool force)
{
    empty_folder_first = force;
}

bool capture_start(const std::string& target, std::string* error)
{
    remove_temporaries();
    release_lock(&capture.lock);
    capture = Capture();
    capture.path = target;
    bool is_folder = path_kind(target) == PathKind::folder;
    capture.container = is_folder ? nullptr : container_for(target);
    if (!is_folder && !capture.container && !extension_of(target).empty()) {
        *error = "--capture " + target + ": videos are written as " + accepted_containers() +
                 "; any other name is a folder for PNG frames, and this one is not a folder";
        return false;
    }
    if (capture.container) {
        if (!ffmpeg_on_path()) {
            *error = "--capture " + target +
                     " needs ffmpeg, which is not on PATH (install it with: apt-get install ffmpeg)";
            return false;
        }
        capture.target = Target::video;
        if (!prepare_video(target, error))
            return refuse_start();
    } else {
        capture.target = Target::folder;
        if (!prepare_folder(target, error))
            return refuse_start();
    }
    if (!open_sound(error))
        return refuse_start();
    if (capture.target == Target::folder) {
        // Compressing the frames is most of a folder capture's time: one
        // writer per processor the process may run on, the show's own
        // thread mostly waiting on them, and two frames waiting for each
        // writer so that none runs dry while the show makes the next.
        int workers = processors_available();
        png_queue_start(workers, 2 * workers);
        png_frames_start();
    }
    stop_signals_catch();
    headless_set_recorder(&frame_recorder);
    music_output_set_recorder(&sound_recorder);
    return true;
}

bool capture_should_stop()
{
    std::string reason;
    if (capture.target == Target::folder && !capture.failed && png_queue_failed(&reason))
        fail(reason);
    if (capture.target == Target::video && !capture.failed && video_feed_failed())
        fail_encoder_stopped();
    return capture.target != Target::none && (capture.failed || stop_signal_received() != 0);
}

int capture_stop_signal()
{
    return stop_signal_received();
}

bool capture_active()
{
    return capture.target != Target::none;
}

namespace {

// A frame shown from the show's time `shown_from` on.
void record_frame(uint64_t shown_from, const uint8_t* pixels, int pitch, const PixelFormatInfo& format, int width,
                  int height)
{
    if (capture.target == Target::none)
        return;
    if (capture.waiting_for_first_frame) {
        // Time 0 of the capture: the first capture instant on or after this
        // frame's start (and the time the show was started at); its sound
        // starts there too.
        capture.waiting_for_first_frame = false;
        capture.first_instant = first_instant_from(std::max(shown_from, capture.begin_no_earlier_than));
        capture.origin = instant_time(capture.first_instant);
        uint64_t start = capture.origin;
        uint64_t held_frames = capture.held_sound.size() / 2;
        uint64_t held_from = capture.sound_received - held_frames;
        if (start < capture.sound_received) {
            uint64_t skip = start > held_from ? start - held_from : 0;
            capture_audio_from(capture.held_sound.data() + 2 * skip, static_cast<size_t>(held_frames - skip));
        }
        capture.held_sound.clear();
        // --seconds from here: the show goes on to the end of that stretch
        // (its limit counts from where the start landed, which may be up to a
        // frame earlier), so that the capture has as many frames and samples
        // as one of that length from the start.
        if (capture.length != 0) {
            uint64_t end = capture.origin + capture.length;
            if (capture.play_to)
                capture.play_to(static_cast<uint32_t>(std::min<uint64_t>(end / (virtual_samples_per_second / 1000), UINT32_MAX)));
            capture.end = end;
        }
    }
    if (capture.width == 0) {
        capture.width = width;
        capture.height = height;
        if (capture.target == Target::video) {
            if (!start_encoder(format))
                return;
            // Instants before the first frame show black, as the screen does.
            std::vector<uint8_t> black(static_cast<size_t>(pitch) * height, 0);
            video_feed_frame(black.data(), pitch, nullptr);
        }
    }
    write_frames_before(shown_from);
    if (capture.failed)
        return;
    if (capture.target == Target::video) {
        // What the frame was made of, when the display knows it and this is
        // the frame it shows.
        int front_pitch = 0;
        const IndexedFrameSource* source = headless_front_source();
        if (headless_front_buffer(&front_pitch) != pixels || front_pitch != pitch)
            source = nullptr;
        video_feed_frame(pixels, pitch, source);
    } else {
        png_frames_update(pixels, pitch, format, width, height);
    }
    write_frames_before(shown_from + 1);
}

}  // namespace

void capture_frame(uint64_t boundary, const uint8_t* pixels, int pitch, const PixelFormatInfo& format,
                   int width, int height)
{
    record_frame(refresh_boundary(boundary), pixels, pitch, format, width, height);
}

void capture_frame_from(uint64_t samples, const uint8_t* pixels, int pitch, const PixelFormatInfo& format,
                        int width, int height)
{
    record_frame(samples, pixels, pitch, format, width, height);
}

void capture_audio(const int16_t* samples, size_t frames)
{
    if (capture.target == Target::none || capture.failed)
        return;
    capture.sound_received += frames;
    if (capture.waiting_for_first_frame) {
        capture.held_sound.insert(capture.held_sound.end(), samples, samples + 2 * frames);
        size_t keep = 2 * virtual_samples_per_second;
        if (capture.held_sound.size() > 2 * keep)
            capture.held_sound.erase(capture.held_sound.begin(),
                                     capture.held_sound.end() - static_cast<ptrdiff_t>(keep));
        return;
    }
    // Sound from before capture frame 0 (a capture that starts late, at the
    // first capture instant after its first frame) is not recorded.
    uint64_t from = capture.sound_received - frames;
    if (from < capture.origin) {
        uint64_t skip = capture.origin - from < frames ? capture.origin - from : frames;
        samples += 2 * skip;
        frames -= static_cast<size_t>(skip);
        if (frames == 0)
            return;
    }
    capture_audio_from(samples, frames);
}

void capture_begin_at_first_frame()
{
    if (capture.target != Target::none)
        capture.waiting_for_first_frame = true;
}

void capture_begin_no_earlier_than(uint64_t samples)
{
    capture.begin_no_earlier_than = samples;
}

void capture_set_length_ms(uint32_t ms, void (*play_to)(uint32_t ms))
{
    capture.length = uint64_t{ms} * (virtual_samples_per_second / 1000);
    capture.play_to = play_to;
}

namespace {
void capture_audio_from(const int16_t* samples, size_t frames)
{
    if (capture.failed)
        return;
    if (capture.target == Target::video) {
        capture.held_for_frames.insert(capture.held_for_frames.end(), samples, samples + 2 * frames);
        hand_sound_of_frames();
        return;
    }
    errno = 0;
    if (!capture.audio.write(samples, frames))
        fail("cannot write " + (capture.target == Target::video ? capture.path : capture.audio_path) + ": " +
             errno_text());
}
}  // namespace

void capture_set_quality(CaptureQuality quality)
{
    capture_quality = quality;
}

void capture_set_size(int width, int height, PictureAspect aspect, bool integer_scale)
{
    capture_size_width = width > 0 && height > 0 ? width : 0;
    capture_size_height = width > 0 && height > 0 ? height : 0;
    capture_aspect = aspect;
    capture_integer_scale = integer_scale;
}

void capture_set_frame_rate(int fps)
{
    frame_rate = fps > 0 ? fps : 60;
}

uint64_t capture_frame_time(uint64_t j)
{
    return instant_time(capture.first_instant + j);
}

uint64_t capture_end_time()
{
    uint64_t now = virtual_clock_samples();
    uint64_t k = now * static_cast<uint64_t>(frame_rate) / virtual_samples_per_second;
    while (instant_time(k) <= now)
        ++k;
    uint64_t end = instant_time(k);
    // Cut by --seconds: the last frame stays up to the first instant at or
    // after the limit, and the song plays on to there as in a longer capture.
    if (capture.end != 0 && end > capture.end)
        end = instant_time(first_instant_from(capture.end));
    return end;
}

void capture_set_end_ms(uint32_t ms)
{
    capture.end = uint64_t{ms} * (virtual_samples_per_second / 1000);
}

uint64_t capture_frames_written()
{
    return capture.next_frame;
}

namespace {

// The sound made exactly as long as the frames (or, after a failure, what
// of it is whole), then the video encoded and muxed. Whatever fails, no
// temporary file stays behind.
void finish_sound_and_video()
{
    uint64_t audio_frames = capture_frame_time(capture.next_frame) - capture.origin;
    if (capture.target == Target::folder) {
        if (capture.failed) {
            finish_audio_after_failure();
        } else {
            errno = 0;
            if (!capture.audio.finish(audio_frames)) {
                fail("cannot write " + capture.audio_path + ": " + errno_text());
                std::remove(capture.audio_path.c_str());
            }
        }
        return;
    }
    if (capture.target != Target::video)
        return;
    if (!capture.encoder && capture.width == 0)
        fail("no frame was shown, so there is no video to write to " + capture.path);
    if (capture.encoder) {
        if (!capture.failed)
            hand_sound_until(audio_frames, true);
        bool fed = video_feed_finish();
        bool encoded = ffmpeg_finish(*capture.encoder);
        std::string said = ffmpeg_said(*capture.encoder);
        capture.ffmpeg_said += said;
        capture.encoder.reset();
        // At its level of "error", ffmpeg says nothing when all went well; a
        // full disk may show only when its file is closed, with status 0.
        std::string last = last_lines(in_user_terms(said), 3);
        if (!capture.failed && (!fed || !encoded || !last.empty()))
            fail("ffmpeg failed to write " + capture.path + (last.empty() ? "" : " (ffmpeg: " + last + ")"));
        std::string made;
        if (!capture.failed && !publish_private_file(&capture.video_file, capture.path, &made))
            fail("cannot write " + capture.path + ": " + made);
    }
    relay_ffmpeg_log();
    remove_temporaries();
}

}  // namespace

bool capture_finish(std::string* error)
{
    if (capture.target == Target::none)
        return true;
    if (capture.width > 0) {
        // Every frame instant up to now shows the last frame.
        write_frames_before(capture_end_time());
    }
    if (capture.target == Target::folder) {
        // What is on disk is what counts: the frames written from 0 on.
        capture.next_frame = png_queue_finish();
        png_frames_stop();
        std::string reason;
        if (png_queue_failed(&reason))
            fail(reason);
    }
    finish_sound_and_video();
    report_result();
    release_lock(&capture.lock);
    capture.target = Target::none;
    headless_set_recorder(nullptr);
    music_output_set_recorder(nullptr);
    stop_signals_release();
    if (capture.failed) {
        *error = capture.failure;
        return false;
    }
    return true;
}

void decode_row_to_rgb(const uint8_t* row, const PixelFormatInfo& format, int width, uint8_t* rgb)
{
    bool red_low = format.red_mask == 0xFF || format.red_mask == 0x1F;
    // One loop per pixel size, each with the byte order fixed before it.
    if (format.bits == 32 || format.bits == 24) {
        int step = format.bits / 8;
        // Memory order is B, G, R with red in the high mask, R, G, B otherwise.
        int red = red_low ? 0 : 2, blue = red_low ? 2 : 0;
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = row + x * step;
            rgb[3 * x] = p[red];
            rgb[3 * x + 1] = p[1];
            rgb[3 * x + 2] = p[blue];
        }
        return;
    }
    for (int x = 0; x < width; ++x) {
        unsigned v = static_cast<unsigned>(row[2 * x] | row[2 * x + 1] << 8);
        unsigned high = (v >> 11) & 31, mid = (v >> 5) & 63, low = v & 31;
        // Five and six bits back to eight by repeating the top bits.
        uint8_t h8 = static_cast<uint8_t>(high << 3 | high >> 2);
        uint8_t l8 = static_cast<uint8_t>(low << 3 | low >> 2);
        rgb[3 * x] = red_low ? l8 : h8;
        rgb[3 * x + 1] = static_cast<uint8_t>(mid << 2 | mid >> 4);
        rgb[3 * x + 2] = red_low ? h8 : l8;
    }
}
