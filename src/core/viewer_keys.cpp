/*
 * Turns one platform event into at most one viewer action, and holds two texts that describe the
 * same keys. The mapping depends only on the event passed in: it keeps no state and carries
 * nothing out, so the caller has to act on the result. The switch and the two help texts are
 * separate hand-written lists, and a key changed in one has to be changed in the others too.
 */
#include "core/viewer_keys.h"

// Modifiers count only for Enter and for Left and Right. Every other key gives its action whatever
// is held down, so Ctrl+P pauses just as P does.
ViewerAction viewer_action_for(const PlatformEvent& event)
{
    if (event.kind != PlatformEventKind::key_down)
        return ViewerAction::none;
    // Higher bits are dropped before the comparison: a code of 0x150 is handled as 0x50.
    switch (event.key & 0xFF) {  // the low byte, as the window procedure reads it
    case key_escape: return ViewerAction::quit;
    // Enter alone does nothing: only with Alt is it the usual toggle.
    case key_return: return event.alt ? ViewerAction::toggle_fullscreen : ViewerAction::none;
    case key_f11: return ViewerAction::toggle_fullscreen;
    case key_p:
    case key_pause:
    case key_space: return ViewerAction::pause;
    case key_f12:
    case key_print: return ViewerAction::screenshot;
    case key_plus:
    case key_keypad_add:
    case key_up: return ViewerAction::volume_up;
    case key_minus:
    case key_keypad_subtract:
    case key_down: return ViewerAction::volume_down;
    case key_m: return ViewerAction::mute;
    case key_f1:
    case key_h: return ViewerAction::help;
    case key_a: return ViewerAction::toggle_aspect;
    case key_i: return ViewerAction::toggle_integer_scale;
    case key_left:
        // Ctrl is tested before Shift, so Ctrl+Shift+Left goes to a scene start and not 30 seconds
        // back.
        return event.ctrl ? ViewerAction::scene_previous : event.shift ? ViewerAction::seek_back_long
                                                                       : ViewerAction::seek_back;
    case key_right:
        return event.ctrl ? ViewerAction::scene_next : event.shift ? ViewerAction::seek_forward_long
                                                                   : ViewerAction::seek_forward;
    case key_page_up: return ViewerAction::scene_previous;
    case key_page_down: return ViewerAction::scene_next;
    case key_home: return ViewerAction::seek_start;
    case key_period: return ViewerAction::frame_forward;
    case key_comma: return ViewerAction::frame_back;
    default: return ViewerAction::none;
    }
}

const char* viewer_keys_help()
{
    // The pieces join into one literal, so each line needs its own \n. Descriptions start after 23
    // characters, and continuation lines are indented by as many spaces.
    return "  Escape               end the show (so does closing the window)\n"
           "  Alt+Enter, F11       switch between full-screen and the window\n"
           "  P, Pause, Space      pause and resume (picture, music and show clock alike)\n"
           "  F12, Print           save the picture on screen as a PNG at its own size\n"
           "  +, -, Up, Down       music volume up or down\n"
           "  M                    mute or unmute the music\n"
           "  A                    show the picture in 4:3 or with square pixels\n"
           "  I                    scale by whole factors only, or fill the screen\n"
           "  Left, Right          5 seconds back or on (with Shift: 30 seconds)\n"
           "  Page Up, Page Down   the start of this scene or the one before; the next\n"
           "                       scene (so do Ctrl+Left and Ctrl+Right)\n"
           "  Home                 back to the start of the show\n"
           "  Period, Comma        pause, and one frame on or back\n"
           "  F1, H                show or hide this list of keys over the picture (the\n"
           "                       show pauses)\n";
}

const std::vector<OsdHelpLine>& viewer_keys_overlay_help()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Each pair holds the keys, then what they do.
    static const std::vector<OsdHelpLine> lines = {
        {"Escape", "end the show"},
        {"Alt+Enter, F11", "full-screen or window"},
        {"P, Space, Pause", "pause or resume"},
        {"F12, Print", "save a screenshot (PNG)"},
        {"+, -, Up, Down", "music volume"},
        {"M", "mute or unmute"},
        {"A", "4:3 or square pixels"},
        {"I", "whole scale factors only"},
        {"Left, Right", "5 s back or on (Shift: 30 s)"},
        {"Page Up, Page Down", "previous or next scene"},
        {"Home", "the start of the show"},
        {". ,", "one frame on or back (pauses)"},
        {"F1, H", "hide this help and play on"},
    };
    return lines;
}
