// Where a playing module goes: the audio device in a window, or, headless
// and in a window without a device, rendering in step with the show's
// clock (into the capture, when one runs). Either way each cue goes through
// the sync callback on the show's thread when the show's time reaches its
// row, so a window shows the same scenes at the same frames as headless.
// One module plays at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "music/music.h"

struct CueRenderer;
struct StateWriter;
struct StateReader;

// Starts playing `renderer` (which stays the caller's) from its start;
// `module` is the module file it was opened from, for a device that
// renders a copy of its own (the caller's too, kept while it plays). In a
// window the show's time is set to real time here (clock.h): the song and
// the picture start together. Called by music_play_module.
void music_output_start(CueRenderer* renderer, const uint8_t* module, size_t module_size);

// Stops playing and lets go of the renderer; harmless when nothing plays.
// Called by music_stop_module.
void music_output_stop();

// The callback for the cues from now on. Cues that fall due while no
// callback is registered wait for one.
void music_output_set_callback(MusicSyncCallback callback);

// Pause: the music stops where it is and later goes on from there; no cue
// arrives meanwhile. On the virtual clock nothing plays between its
// advances, so there is nothing to stop.
void music_output_set_paused(bool paused);

// The volume of what the listener hears through the device, 0 to 100. The
// capture, the cues and their timing do not depend on it.
void music_output_set_volume(int percent);
int music_output_volume();

// How far real time may run ahead of the frames the audio device has pulled
// before the music counts as fallen behind it. A device pulls each buffer
// before it plays, so on time it is ahead; the slack absorbs a pull that
// wakes a little late.
constexpr uint64_t music_behind_slack_ns = 5000000;

// In a window, before the show: opens the audio device now, playing
// silence until the music starts, when the device is one whose output
// takes a while to start and is heard some time after it is pulled (a
// sound server's stream). The song's start then waits for the stream to
// run and goes into it at once, and from then on the show's real time is
// the moment its music is heard. False (nothing done) for any other device,
// which opens with the song as before.
bool music_output_open_device_early();
// Closes a device opened early (the end of the program); harmless otherwise.
void music_output_close_device();

// How long, in all, the show's real time was set back to wait for an
// audio device that fell behind it (since the device opened).
uint64_t music_output_held_back_ns();

// Who records the sound that renders on the virtual clock (a capture
// registers itself; none by default): the song's 48 kHz interleaved stereo
// as it renders, starting with silence from time 0 to the song's start; and
// the time at which the recording ends, up to which the song renders when
// it stops.
struct MusicRecorder {
    void (*sound)(const int16_t* samples, size_t frames);
    uint64_t (*end_time)();
};
// nullptr removes it.
void music_output_set_recorder(const MusicRecorder* recorder);

// Unheard: a headless run that neither captures nor takes a digest. A song
// that renders on the virtual clock then mixes no sound (the cues come at
// the same frames); a recorder or an audio digest still gets the sound.
void music_output_set_unheard(bool unheard);

// Moves a song rendering on the virtual clock to the audio device at the
// same position (without a device it goes on as it is): the end of a
// fast-forward, just before the clock is handed over to real time.
void music_output_hand_over_to_real();

// --- seeking ---------------------------------------------------------------------
// A seek puts the whole show back to a checkpoint and plays it forward to
// its target without showing it; the music follows in three steps. From a
// seek on, the cues come from the song's timeline (cue_timeline.h).

// Opens the song's timeline now, so that a first seek finds it ready (and,
// where threads run, extended ahead of the song in the background).
void music_output_prepare_seeking();
// In a checkpoint: whether the song plays and the show's time of its frame 0.
void music_output_save(StateWriter& writer);
// The seek starts: the sound stops where it is (a device is paused, or
// closed when it renders its own copy) and nothing renders until the landing.
void music_output_begin_seek();
// The show's time is now `now_samples`, as in the checkpoint read: the cues
// from there on go out as the show's time reaches them, from the timeline;
// nothing is rendered or heard meanwhile. False when the bytes do not fit.
bool music_output_restore(StateReader& reader, uint64_t now_samples);
// The seek has reached its target: the song plays on from the frame the
// show's time has reached, rendering on the virtual clock (a window then
// hands it over to the device with music_output_hand_over_to_real). False,
// with a warning, when the player cannot be put there (the show goes on
// with its cues, without sound).
bool music_output_land();
// The song's frame at the show's time now, and the frames its renderer has
// rendered (tests: a seek leaves them as a whole run has them).
uint64_t music_output_song_frame();
uint64_t music_output_rendered_frames();
// Lets go of the timeline (the end of a run).
void music_output_end_seeking();
