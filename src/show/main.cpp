// Program entry: options, the platform backend, then the show.
#include <cinttypes>
#include <cstdio>
#include <string>

#include "core/data_folder.h"
#include "core/display.h"
#include "core/frame_digest.h"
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
        clock_use_virtual(options.refresh);
        capture_set_frame_rate(options.fps);
        // Without a capture or a digest nothing looks at the frames: leave
        // true_color_frame and the back buffer unfilled. Anything new that
        // reads the shown frames must count here as a viewer.
        headless_skip_unseen_frames(options.capture.empty() && options.digest.empty());
        if (!options.capture.empty() && !capture_start(options.capture, &error)) {
            std::fprintf(stderr, "brovanel: %s\n", error.c_str());
            return 2;
        }
        if (!options.digest.empty() && !frame_digest_start(options.digest, &error)) {
            std::fprintf(stderr, "brovanel: %s\n", error.c_str());
            return 2;
        }
        if (options.digest_pngs)
            frame_digest_write_pngs(options.digest_png_first, options.digest_png_last);
    } else {
        clock_use_real(options.refresh);
        platform_use_sdl();
    }

    int status = run_show(options.show);

    if (frame_digest_active()) {
        ShowDigest digest;
        if (frame_digest_finish(&digest, &error)) {
            std::printf("brovanel: show digest %016" PRIx64 " (%" PRIu64 " frames, %dx%d), audio digest %016" PRIx64
                        " (%" PRIu64 " sample frames)\n",
                        digest.show, digest.frames, digest.width, digest.height, digest.audio, digest.audio_frames);
        } else {
            std::fprintf(stderr, "brovanel: %s\n", error.c_str());
            if (status == 0)
                status = 1;
        }
    }

    if (!capture_finish(&error) && status == 0)
        status = 1;
    platform_display_close();
    return status;
}
