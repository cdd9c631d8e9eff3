// The SDL2 backend: window, input and the audio device. Linked into the
// program only; tests and benchmarks run headless.
#pragma once

// Makes the display and the audio device SDL's. Called once by main for
// runs with a window.
void platform_use_sdl();
