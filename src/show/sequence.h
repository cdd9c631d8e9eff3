// The show from start-up to shut-down: the size question, the shared
// buffers, the display, the music and the scenes in their order.
#pragma once

#include <cstdint>

struct ShowSettings {
    int size = 0;            // 640 or 320 answers the size question; 0 asks
    bool headless = false;   // no window, virtual clock; never asks
    uint32_t seconds_ms = 0; // --seconds: show-time limit in ms, 0 for none
};

// Allocates palette_a, palette_b and palette_c; 1 when an allocation
// failed, 0 on success.
int32_t build_tables();

// Runs the whole show; returns the process exit status: 0 when the show
// ended or was ended by the viewer, non-zero when something it needs
// could not be loaded (the reason is printed on stderr).
int run_show(const ShowSettings& settings);
