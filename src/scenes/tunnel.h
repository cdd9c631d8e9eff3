// The tunnel through per-pixel tables, with cued phases and white flashes.
#pragma once

bool run_tunnel();
