// The window's keys: SDL's key presses as key_down events, with the
// modifiers, the keypad and which held keys repeat. No display is needed.
#include <gtest/gtest.h>

#include "platform/display.h"
#include "platform/sdl/sdl_keys.h"

namespace {

// Builds the event by hand, so no window or event queue is involved. The zero initialisation
// leaves the scancode, window id and timestamp at 0, so these tests only cover what sdl_key_event
// works out from the type, state, repeat flag, key symbol and modifiers.
SDL_KeyboardEvent press(SDL_Keycode key, Uint16 modifiers = KMOD_NONE, bool repeat = false)
{
    SDL_KeyboardEvent e = {};
    e.type = SDL_KEYDOWN;
    e.state = SDL_PRESSED;
    e.repeat = repeat ? 1 : 0;
    e.keysym.sym = key;
    e.keysym.mod = modifiers;
    return e;
}

TEST(SdlKeys, EachKeyHasItsCodeAndTheKeypadStandsForTheKeysOnIt)
{
    struct Case {
        SDL_Keycode key;
        Uint16 modifiers;
        int code;
    };
    // Keypad digits are listed under both Num Lock states because the modifier alone changes their
    // code: SDLK_KP_7 gives key_home with KMOD_NONE and key_other with KMOD_NUM. A key without a
    // code of its own, such as SDLK_b, must still be reported, as key_other, and not be dropped.
    const Case cases[] = {
        {SDLK_HOME, KMOD_NONE, key_home},
        {SDLK_END, KMOD_NONE, key_end},
        {SDLK_PAGEUP, KMOD_NONE, key_page_up},
        {SDLK_PAGEDOWN, KMOD_NONE, key_page_down},
        {SDLK_PERIOD, KMOD_NONE, key_period},
        {SDLK_COMMA, KMOD_NONE, key_comma},
        {SDLK_LEFT, KMOD_NONE, key_left},
        {SDLK_RIGHT, KMOD_NONE, key_right},
        {SDLK_ESCAPE, KMOD_NONE, key_escape},
        {SDLK_KP_ENTER, KMOD_NONE, key_return},
        {SDLK_EQUALS, KMOD_NONE, key_plus},
        {SDLK_MINUS, KMOD_NONE, key_minus},
        {SDLK_F12, KMOD_NONE, key_f12},
        {SDLK_KP_PLUS, KMOD_NUM, key_keypad_add},
        {SDLK_KP_MINUS, KMOD_NONE, key_keypad_subtract},
        // Without Num Lock the keypad's digits are what is printed under them.
        {SDLK_KP_7, KMOD_NONE, key_home},
        {SDLK_KP_1, KMOD_NONE, key_end},
        {SDLK_KP_9, KMOD_NONE, key_page_up},
        {SDLK_KP_3, KMOD_NONE, key_page_down},
        {SDLK_KP_4, KMOD_NONE, key_left},
        {SDLK_KP_6, KMOD_NONE, key_right},
        {SDLK_KP_8, KMOD_NONE, key_up},
        {SDLK_KP_2, KMOD_NONE, key_down},
        {SDLK_KP_5, KMOD_NONE, key_other},
        {SDLK_KP_PERIOD, KMOD_NONE, key_other},  // Delete
        // With it, digits (none means anything) and the decimal point.
        {SDLK_KP_7, KMOD_NUM, key_other},
        {SDLK_KP_4, KMOD_NUM, key_other},
        {SDLK_KP_PERIOD, KMOD_NUM, key_period},
        {SDLK_KP_COMMA, KMOD_NUM, key_comma},
        {SDLK_b, KMOD_NONE, key_other},
    };
    for (const Case& c : cases) {
        // A fresh event for each row, so that no field can carry over from the row before.
        PlatformEvent event;
        // An assertion that ends the test, since the checks below read fields that the call has to
        // fill in.
        ASSERT_TRUE(sdl_key_event(press(c.key, c.modifiers), &event)) << SDL_GetKeyName(c.key);
        EXPECT_EQ(event.kind, PlatformEventKind::key_down);
        EXPECT_EQ(event.key, c.code) << SDL_GetKeyName(c.key) << (c.modifiers & KMOD_NUM ? " with Num Lock" : "");
    }
}

TEST(SdlKeys, AltShiftAndCtrlAreReportedEachOnItsOwn)
{
    struct Case {
        Uint16 modifiers;
        bool alt, shift, ctrl;
    };
    // Either side of the keyboard counts, and the lock bits must not leak into the three flags:
    // Num Lock with Caps Lock sets none of them.
    const Case cases[] = {
        {KMOD_NONE, false, false, false},
        {KMOD_LALT, true, false, false},
        {KMOD_RSHIFT, false, true, false},
        {KMOD_LCTRL, false, false, true},
        {KMOD_LSHIFT | KMOD_RCTRL, false, true, true},
        {KMOD_NUM | KMOD_CAPS, false, false, false},
        {KMOD_RALT | KMOD_LSHIFT | KMOD_LCTRL | KMOD_NUM, true, true, true},
    };
    for (const Case& c : cases) {
        PlatformEvent event;
        ASSERT_TRUE(sdl_key_event(press(SDLK_RIGHT, c.modifiers), &event));
        EXPECT_EQ(event.key, key_right);
        // A failure prints the modifier mask in decimal: left Shift (1) with right Ctrl (128)
        // shows as 129.
        EXPECT_EQ(event.alt, c.alt) << c.modifiers;
        EXPECT_EQ(event.shift, c.shift) << c.modifiers;
        EXPECT_EQ(event.ctrl, c.ctrl) << c.modifiers;
    }
}

TEST(SdlKeys, AHeldKeyRepeatsForTheVolumeAndTheStepsOnly)
{
    struct Case {
        SDL_Keycode key;
        bool repeats;
    };
    // The keypad's plus repeats just as SDLK_EQUALS does, while a key marked false must be
    // reported once however long it is held.
    const Case cases[] = {
        {SDLK_UP, true},     {SDLK_DOWN, true},    {SDLK_EQUALS, true}, {SDLK_MINUS, true},
        {SDLK_KP_PLUS, true}, {SDLK_LEFT, true},   {SDLK_RIGHT, true},  {SDLK_PERIOD, true},
        {SDLK_COMMA, true},  {SDLK_HOME, false},   {SDLK_END, false},   {SDLK_PAGEUP, false},
        {SDLK_PAGEDOWN, false}, {SDLK_F12, false}, {SDLK_p, false},     {SDLK_SPACE, false},
        {SDLK_RETURN, false},
    };
    for (const Case& c : cases) {
        PlatformEvent event;
        event.key = -1;
        EXPECT_TRUE(sdl_key_event(press(c.key), &event)) << "the first press always counts";
        // The same key again with the repeat flag set. Only the return value is checked: true for
        // SDLK_UP, false for SDLK_F12.
        bool reported = sdl_key_event(press(c.key, KMOD_NONE, true), &event);
        EXPECT_EQ(reported, c.repeats) << SDL_GetKeyName(c.key);
    }
}

}  // namespace
