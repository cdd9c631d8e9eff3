// The --verbose scene log: one line when a scene starts and one when it
// ends, with the show time and why it ended. Lines look like
//   brovanel: [   41.230 s] start gallery
//   brovanel: [   83.100 s] end gallery: cue 4
// and are what the whole-show tests read.
#pragma once

struct StateWriter;
struct StateReader;

// Turned on by --verbose.
void set_scene_log_enabled(bool enabled);
bool scene_log_enabled();

// While quiet, scene starts and ends are noted (the scene running, its
// number) but not logged: a seek's fast-forward passes through scenes the
// viewer did not ask to see.
void set_scene_log_quiet(bool quiet);

// Called by the shell around each scene.
void scene_log_start(const char* scene);
void scene_log_end(const char* scene, bool result);

// The scene last started ("-" before the first), for the frame digest.
const char* current_scene_name();

// Called by a scene just before it returns, to say why it ended
// ("cue 4", "camera track ended", ...). Cleared at each scene start.
void note_scene_end(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Any other line for the verbose log (printf-style, no newline needed).
void verbose_log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The number in the show (1 to 8; 0 before the first) of the scene that
// runs now, for the status line.
int current_scene_number();
// Before the show starts (again).
void reset_scene_count();

// In a checkpoint: the scene running and its number. Restoring names it as
// running without a log line (a seek lands in it).
void save_scene_log(StateWriter& writer);
bool restore_scene_log(StateReader& reader);
