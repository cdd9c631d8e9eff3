// What the viewer's keys do. One pure mapping from the key events every
// backend reports to the viewer's actions; the core's window procedure
// carries the actions out.
#pragma once

#include "platform/display.h"

enum class ViewerAction {
    none,
    quit,               // Escape
    toggle_fullscreen,  // Alt+Enter, F11
    pause,              // P, Pause, Space: pauses or resumes
    screenshot,         // F12, Print
    volume_up,          // +, keypad +, Up
    volume_down,        // -, keypad -, Down
    mute,               // M: mutes or unmutes
};

// The action of one event; none for every event that is not a key press
// and for keys without an action (Left and Right among them: the show is
// fixed and cannot be wound).
ViewerAction viewer_action_for(const PlatformEvent& event);

// One line per key for --help and the README, e.g. "  P, Pause, Space   pause or resume".
const char* viewer_keys_help();
