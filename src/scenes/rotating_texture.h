// The rotozoomed height field lit by a moving point light.
#pragma once

bool run_rotating_texture();
