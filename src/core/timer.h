// The 10 ms timer and its tick. The tick runs from the pump inside
// presentation: at most once per pump, and only when 10 ms have passed
// since the last one; ticks that fall due while nothing is presented are
// not made up.
#pragma once

#include <cstdint>

struct StateWriter;
struct StateReader;

// Called by start_music (SetTimer of the original): the timer runs from now.
void start_timer();
bool timer_running();

// Called by the pump in show_true_color_frame.
void pump_timer();

// One tick: demo_clock += 1, then the closing animation step once
// closing_animation_enabled is set.
void timer_tick();

// The closing scene's animation step, registered by the show before it sets
// closing_animation_enabled (the scenes sit above this floor, so the tick
// reaches the step through this hook). nullptr removes it.
void set_closing_animation_step(void (*step)());

// --seconds: the pump sets stop_requested once show time reaches this many
// ms (0: no limit). The show is then over at that time: presentation draws
// nothing more (the scene runs on unseen to its next test of the flag, as a
// fade does), the hook stops the music, and the log's clock stands there.
void set_show_time_limit(uint32_t ms);
uint32_t show_time_limit();
// The pump has found the limit reached.
bool show_time_limit_reached();
// The clock has reached the limit, whether or not a pump has looked yet.
bool show_time_limit_due();

// Called once, by the pump that finds the limit reached (the show stops its
// music there). Registered by the show; nullptr removes it.
void set_show_time_limit_hook(void (*hook)());
// Called with the limit each time one is set, 0 for none (a capture ends
// its recording there). Registered by main; nullptr removes it.
void set_show_time_limit_listener(void (*listener)(uint32_t ms));

// Back to the state at process start (tests).
void reset_timer();

// In a checkpoint: whether the timer runs and when it last ticked. The
// limit, its hook and its listener belong to the run, not to a moment of it.
void save_timer(StateWriter& writer);
bool restore_timer(StateReader& reader);
