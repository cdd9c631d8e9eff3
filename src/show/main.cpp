// Program entry: options, the platform backend, then the show.
#include <cstdio>
#include <string>

#include "core/data_folder.h"
#include "core/display.h"
#include "core/fatal_error.h"
#include "core/scene_log.h"
#include "platform/capture.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/platform_sdl.h"
#include "show/data_check.h"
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
    set_scene_log_enabled(options.verbose);
    set_display_options(options.display);
    choose_data_folder(options.data_folder);
    if (searched_data_folders().empty())
        verbose_log("data folder %s (--data)", data_folder().c_str());
    else
        verbose_log("data folder %s (searched %s)", data_folder().c_str(), searched_data_folders_text().c_str());

    if (!options.show.headless) {
        clock_use_real();
        platform_use_sdl();
        // From here a fatal error is also shown in a message box.
        set_fatal_error_box(true);
    }
    // Everything the show reads, before anything is shown (and before the
    // display is opened, so that a run without a display server that is
    // told to go headless does not meet a damaged file next).
    if (!check_show_data(options.show.seconds_ms == 0, &error)) {
        report_fatal_error(error.c_str());
        return 1;
    }
    verbose_log("data checked: the archive and the %zu entries the show reads%s", show_entries().size(),
                options.show.seconds_ms == 0 ? ", and the module" : "");

    if (options.show.headless) {
        clock_use_virtual(options.fps);
        if (!options.capture.empty() && !capture_start(options.capture, &error)) {
            std::fprintf(stderr, "brovanel: %s\n", error.c_str());
            return 2;
        }
    }

    int status = run_show(options.show);

    if (!capture_finish(&error) && status == 0)
        status = 1;
    platform_display_close();
    return status;
}
