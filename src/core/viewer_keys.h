// What the viewer's keys do. One pure mapping from the key events every
// backend reports to the viewer's actions; the core's window procedure
// carries the actions out.
#pragma once

#include <vector>

#include "platform/display.h"
#include "platform/osd.h"

enum class ViewerAction {
    none,
    quit,               // Escape
    toggle_fullscreen,  // Alt+Enter, F11
    pause,              // P, Pause, Space: pauses or resumes
    screenshot,         // F12, Print
    volume_up,          // +, keypad +, Up
    volume_down,        // -, keypad -, Down
    mute,               // M: mutes or unmutes
    help,               // F1, H: shows or hides the key help (the show pauses meanwhile)
    toggle_aspect,      // A: 4:3 or square pixels
    toggle_integer_scale,  // I: whole scale factors only, or not
    seek_back,          // Left: 5 s back
    seek_forward,       // Right: 5 s on
    seek_back_long,     // Shift+Left: 30 s back
    seek_forward_long,  // Shift+Right: 30 s on
    scene_previous,     // Page Up, Ctrl+Left: this scene's start, or the one before
    scene_next,         // Page Down, Ctrl+Right: the next scene's start
    seek_start,         // Home: the start of the show
    frame_forward,      // .: pauses, and one frame on
    frame_back,         // ,: pauses, and one frame back
};

// The action of one event; none for every event that is not a key press
// and for keys without an action.
ViewerAction viewer_action_for(const PlatformEvent& event);

// One line per key for --help and the README, e.g. "  P, Pause, Space   pause or resume".
const char* viewer_keys_help();
// The same keys in short, for the key help drawn over the picture.
const std::vector<OsdHelpLine>& viewer_keys_overlay_help();
