// Drops running down a warped landscape behind a window.
#pragma once

bool run_window_scene();
