// The photo gallery over the scrolling background (640x480 frames).
#pragma once

bool run_gallery();
