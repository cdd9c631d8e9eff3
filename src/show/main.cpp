// Program entry: options, the platform backend, then the show.
#include <cstdio>
#include <string>

#include "core/data_folder.h"
#include "core/display.h"
#include "core/scene_log.h"
#include "platform/capture.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/platform_sdl.h"
#include "show/options.h"
#include "show/sequence.h"

int main(int argc, char** argv)
{
    Options options;
    std::string error;
    if (!parse_options(argc, argv, &options, &error)) {
        std::fprintf(stderr, "brovanel: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(usage_text().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("brovanel %s\n", BROVANEL_VERSION);
        return 0;
    }
    set_data_folder(options.data_folder);
    set_scene_log_enabled(options.verbose);
    set_display_options(options.display);

    if (options.show.headless) {
        clock_use_virtual(options.fps);
        // Without a capture nothing looks at the frames: leave the back
        // buffer unfilled. Anything new that reads the shown frames must
        // count here as a viewer (the capture does by itself).
        headless_skip_unseen_frames(options.capture.empty());
        if (!options.capture.empty() && !capture_start(options.capture, &error)) {
            std::fprintf(stderr, "brovanel: %s\n", error.c_str());
            return 2;
        }
    } else {
        clock_use_real();
        platform_use_sdl();
    }

    int status = run_show(options.show);

    if (!capture_finish(&error) && status == 0)
        status = 1;
    platform_display_close();
    return status;
}
