// SDL's key presses as the key_down events of display.h. Pure: no SDL
// call, so that tests can try every key without a display.
#pragma once

#include <SDL.h>

#include "platform/display.h"

// The key code of PlatformEvent for SDL's `key` with `modifiers` held
// (Num Lock decides what the keypad's digits and point are); key_other
// for a key without one.
int sdl_key_code(SDL_Keycode key, Uint16 modifiers);
// The key_down event of a press; false for a held key's repeat that is not
// reported. Only the volume (Up, Down, +, -) and the steps through the
// show (Left, Right, comma, period) repeat: a held F12 or P must not take
// a shot or pause at every repeat.
bool sdl_key_event(const SDL_KeyboardEvent& key, PlatformEvent* event);
