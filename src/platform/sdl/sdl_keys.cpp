/*
 * Turns an SDL key press into the program's own key_down event. sdl_key_event has sdl_key_code
 * choose the code, which asks keypad_code first and its own table second; it then adds the
 * modifier flags and drops held-key repeats that repeats() does not allow. Nothing is kept between
 * calls, so the result depends on the arguments alone.
 */
#include "platform/sdl/sdl_keys.h"

namespace {

// The keypad's keys as the keys printed on them with Num Lock off (its 7
// is also Home), or as the characters with it on; 0 for a key that is not
// the keypad's or means nothing here.
int keypad_code(SDL_Keycode key, bool num_lock)
{
    // With Num Lock on, the digits give 0 here and have no case in sdl_key_code either, so keypad
    // 7 ends as key_other, not as Home.
    if (num_lock) {
        switch (key) {
        case SDLK_KP_PERIOD: return key_period;
        case SDLK_KP_COMMA: return key_comma;
        default: return 0;
        }
    }
    switch (key) {
    case SDLK_KP_7: return key_home;
    case SDLK_KP_1: return key_end;
    case SDLK_KP_9: return key_page_up;
    case SDLK_KP_3: return key_page_down;
    case SDLK_KP_4: return key_left;
    case SDLK_KP_6: return key_right;
    case SDLK_KP_8: return key_up;
    case SDLK_KP_2: return key_down;
    case SDLK_KP_COMMA: return key_comma;
    default: return 0;
    }
}

// Takes the mapped code, not SDL's key, so a held keypad 8 with Num Lock off repeats just as Up
// does.
bool repeats(int code)
{
    switch (code) {
    case key_up:
    case key_down:
    case key_plus:
    case key_minus:
    case key_keypad_add:
    case key_keypad_subtract:
    case key_left:
    case key_right:
    case key_comma:
    case key_period: return true;
    default: return false;
    }
}

}  // namespace

int sdl_key_code(SDL_Keycode key, Uint16 modifiers)
{
    // A 0 falls through to the table below, where keypad Enter, + and - get their codes whatever
    // Num Lock says.
    if (int code = keypad_code(key, (modifiers & KMOD_NUM) != 0))
        return code;
    switch (key) {
    case SDLK_ESCAPE: return key_escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return key_return;
    case SDLK_PAUSE: return key_pause;
    case SDLK_SPACE: return key_space;
    case SDLK_PAGEUP: return key_page_up;
    case SDLK_PAGEDOWN: return key_page_down;
    case SDLK_END: return key_end;
    case SDLK_HOME: return key_home;
    case SDLK_LEFT: return key_left;
    case SDLK_UP: return key_up;
    case SDLK_RIGHT: return key_right;
    case SDLK_DOWN: return key_down;
    case SDLK_PRINTSCREEN: return key_print;
    case SDLK_a: return key_a;
    case SDLK_h: return key_h;
    case SDLK_i: return key_i;
    case SDLK_m: return key_m;
    case SDLK_p: return key_p;
    case SDLK_KP_PLUS: return key_keypad_add;
    case SDLK_KP_MINUS: return key_keypad_subtract;
    case SDLK_F1: return key_f1;
    case SDLK_F11: return key_f11;
    case SDLK_F12: return key_f12;
    case SDLK_PLUS:
    case SDLK_EQUALS: return key_plus;
    case SDLK_COMMA: return key_comma;
    case SDLK_MINUS: return key_minus;
    case SDLK_PERIOD: return key_period;
    default: return key_other;
    }
}

bool sdl_key_event(const SDL_KeyboardEvent& key, PlatformEvent* event)
{
    PlatformEvent made;
    // The kind is set whatever key.type says, so the caller must pass presses only.
    made.kind = PlatformEventKind::key_down;
    made.key = sdl_key_code(key.keysym.sym, key.keysym.mod);
    made.alt = (key.keysym.mod & KMOD_ALT) != 0;
    made.shift = (key.keysym.mod & KMOD_SHIFT) != 0;
    made.ctrl = (key.keysym.mod & KMOD_CTRL) != 0;
    // A dropped repeat leaves the caller's event untouched.
    if (key.repeat && !repeats(made.key))
        return false;
    *event = made;
    return true;
}
