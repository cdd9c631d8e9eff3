/*
 * Picks a moment of the show for each entry and has the show's program draw that moment to a PNG.
 * write_previews drives it: it runs the program once to list the scenes, plays the pack's module
 * silently to collect its cue times, and hands both to preview_moment. Entries that fall on the
 * same moment of a scene share one frame. The program then runs once per remaining moment, writing
 * into a scratch folder from which the frame is moved to its final name; the first failed run ends
 * the work.
 */
#include "preview.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "core/data_folder.h"
#include "core/format_text.h"
#include "data/show_assets.h"
#include "music/cue_renderer.h"
#include "music/s3m_scan.h"
#include "platform/file_bytes.h"
#include "platform/program_folder.h"
#include "writers/archive_writer.h"

namespace fs = std::filesystem;

namespace {

// Both names go through the same folding, so an entry matches an asset however the two are
// spelled, as long as they fold alike.
bool named(const std::string& a, const char* b)
{
    return fold_archive_name(a) == fold_archive_name(b);
}

// A scene missing from the list starts at 0, so moments in it are then counted from the start of
// the show.
double scene_start(const std::vector<SceneStart>& scenes, const std::string& scene)
{
    for (const SceneStart& s : scenes) {
        if (s.scene == scene)
            return s.seconds;
    }
    return 0;
}

// A scene ends where the next in the list begins, so the list must be in show order. The last
// scene, or an unknown one, gets 1e9 seconds, which stands for no end.
double scene_end(const std::vector<SceneStart>& scenes, const std::string& scene)
{
    for (size_t i = 0; i + 1 < scenes.size(); ++i) {
        if (scenes[i].scene == scene)
            return scenes[i + 1].seconds;
    }
    return 1e9;
}

// The n-th cue of `value` (from 0) at or after `from`, or -1.
double nth_cue(const std::vector<CueTime>& cues, int value, double from, int n)
{
    for (const CueTime& c : cues) {
        // n is counted down only when value and time both match, because && stops at the first
        // false test. With n = 1 the first match is passed over and the second returned.
        if (c.value == value && c.seconds >= from && n-- == 0)
            return c.seconds;
    }
    return -1;
}

// A moment `after` seconds past `at`, but before the scene's next cue of
// `value` (or its end), by half the time to it at most.
double settle(double at, double after, double until)
{
    // With at = 10, after = 1.5 and until = 11, 11.5 lies past 10.9, so the result is halfway,
    // 10.5; with until = 12 it stays 11.5. An `until` that is not later than `at` sets no limit.
    return until > at && at + after > until - 0.1 ? at + (until - at) / 2 : at + after;
}

// Runs `args`; what it prints (standard output and error) in *out; its
// exit status.
int run_program(const std::vector<std::string>& args, std::string* out)
{
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0)
        return -1;
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        // Both outputs go to the one pipe, so *out also holds the error text that write_previews
        // quotes when a run fails.
        dup2(pipe_fds[1], 1);
        dup2(pipe_fds[1], 2);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only when execvp fails; 127 is the shell's status for a command not found. _exit
        // leaves the parent's buffered output, copied by fork, unflushed, so it is not printed
        // twice.
        _exit(127);
    }
    // The parent must give up its write end, or read would never see the end of the output.
    close(pipe_fds[1]);
    char buffer[4096];
    ssize_t n;
    // Reads to the end before waiting: a child that fills the pipe would block while the parent
    // waited for it to exit.
    while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0)
        out->append(buffer, static_cast<size_t>(n));
    close(pipe_fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status and gives -1, which callers treat as any other
    // failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// "  2  gallery               0:14.400"
std::vector<SceneStart> parse_scene_list(const std::string& text)
{
    std::vector<SceneStart> scenes;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        int number = 0;
        std::string name, time;
        // Lines that do not begin with a number and two words are skipped, so other messages in
        // the mixed output do no harm to the list.
        if (!(words >> number >> name >> time))
            continue;
        size_t colon = time.find(':');
        if (colon == std::string::npos)
            continue;
        // Minutes and seconds are split at the colon: "1:14.400" becomes 1 * 60 + 14.4 = 74.4.
        scenes.push_back({name, std::atof(time.substr(0, colon).c_str()) * 60 + std::atof(time.substr(colon + 1).c_str())});
    }
    return scenes;
}

// Cues are appended in the order the renderer yields them, with frame numbers turned into seconds
// by the sample rate. Faults are prefixed with the path.
bool module_cues(const std::string& path, std::vector<CueTime>* cues, std::string* error)
{
    std::vector<uint8_t> bytes;
    std::string why;
    if (!read_file_bytes(path, s3m_max_file_bytes, &bytes, &why)) {
        *error = path + ": cannot read it: " + why;
        return false;
    }
    CueRenderer* renderer = cue_renderer_open(bytes.data(), bytes.size(), ModuleEnd::stop, &why);
    if (!renderer) {
        *error = path + ": " + why;
        return false;
    }
    cue_renderer_set_silent(renderer, true);
    // Two samples a frame, for eight chunks; the render call below takes its length in frames,
    // hence size / 2.
    std::vector<int16_t> samples(2 * cue_chunk_frames * 8);
    // One hour in frames: the bound that ends the loop for a module that does not end by itself.
    const uint64_t longest = uint64_t{60} * 60 * module_sample_rate;
    while (!cue_renderer_ended(renderer) && cue_renderer_frames(renderer) < longest) {
        cue_renderer_render(renderer, samples.data(), samples.size() / 2);
        CueEvent cue;
        // Drains all waiting cues after each block, before more are rendered.
        while (cue_renderer_take(renderer, UINT64_MAX, &cue))
            cues->push_back({cue.value, static_cast<double>(cue.frame) / module_sample_rate});
    }
    cue_renderer_close(renderer);
    return true;
}

std::string show_time(double seconds)
{
    int minutes = static_cast<int>(seconds / 60);
    // The width of 6 covers the point and three decimals, so seconds keep two digits: 65.25 prints
    // as 1:05.250.
    return format_text("%d:%06.3f", minutes, seconds - minutes * 60);
}

std::string lower(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

}  // namespace

// Tests the entry against the known assets in turn; the first match decides. The delays leave time
// for a fade or reveal to finish, so a change to the show's timing may need a change here.
PreviewMoment preview_moment(const std::string& entry, const std::vector<SceneStart>& scenes,
                             const std::vector<CueTime>& cues)
{
    PreviewMoment m;
    auto at_scene = [&](const char* scene, double after, const char* why) {
        m.scene = scene;
        m.seconds = scene_start(scenes, scene) + after;
        m.why = why;
    };
    // Takes the n-th cue of `value` from the scene's start on and lets settle keep the moment
    // ahead of the next such cue or the scene's end. Without that cue it falls back to 2 s into
    // the scene and says so in `why`.
    auto after_cue = [&](const char* scene, int value, int n, double after, const char* what) {
        double start = scene_start(scenes, scene);
        double cue = nth_cue(cues, value, start, n);
        m.scene = scene;
        if (cue < 0) {
            m.seconds = start + 2;
            m.why = format_text("2 s into the scene (the module has no cue %d for %s)", value, what);
            return;
        }
        // The added millisecond steps past the cue just found, which would otherwise be returned
        // again.
        double next = nth_cue(cues, value, cue + 0.001, 0);
        double until = std::min(next < 0 ? 1e9 : next, scene_end(scenes, scene));
        m.seconds = settle(cue, after, until);
        m.why = format_text("%.1f s after the cue %d that brings %s", m.seconds - cue, value, what);
    };
    if (named(entry, title_logo_asset.name) || named(entry, title_threshold_asset.name)) {
        at_scene("title", 3.0, "3 s into the title: the logo whole after its reveal");
    } else if (named(entry, title_picture_asset.name)) {
        after_cue("title", 2, 0, 1.5, "the \"presents\" picture, faded in");
    } else if (named(entry, title_backdrop_asset.name)) {
        after_cue("title", 3, 0, 1.2, "the full-screen picture, faded in");
    } else if (named(entry, gallery_background_asset.name) || named(entry, gallery_photo_assets[0].name)) {
        at_scene("gallery", 2.0, "2 s into the gallery: the backdrop faded in and the first photo risen");
    } else if (named(entry, tunnel_palette_asset.name) || named(entry, tunnel_texture_asset.name)) {
        at_scene("tunnel", 3.0, "3 s into the tunnel, its plain first phase");
    } else if (named(entry, rotating_texture_assets[0].name)) {
        at_scene("rotating-texture", 2.0, "2 s into the rotating texture, its first texture");
    } else if (named(entry, rotating_texture_assets[1].name)) {
        after_cue("rotating-texture", 2, 0, 1.0, "the second texture");
    } else if (named(entry, rotating_texture_assets[2].name)) {
        m.shown = false;
        m.why = "never on screen";
    } else if (named(entry, glyph_texture_asset.name) || entry.find("GLYPH") != std::string::npos ||
               entry.find("glyph") != std::string::npos) {
        at_scene("glyph-tunnel", 4.0, "4 s into the glyph tunnel (its glyphs take turns some ten times a second)");
    } else if (named(entry, window_scenery_asset.name) || named(entry, window_frame_asset.name)) {
        at_scene("window", 3.0, "3 s into the window scene");
    } else if (named(entry, closing_picture_asset.name) || named(entry, scroll_picture_asset.name)) {
        at_scene("closing", 8.0, "8 s into the closing scene: the picture and the text scrolled halfway in");
    } else {
        // The first photo is there from the scene's start and was handled above, so photo k comes
        // with the k-th cue 5, index k - 1. An entry that matches no photo either falls through to
        // the object scene.
        for (int k = 1; k < gallery_photo_count; ++k) {
            if (named(entry, gallery_photo_assets[k].name)) {
                after_cue("gallery", 5, k - 1, 1.0, gallery_photo_assets[k].name);
                return m;
            }
        }
        // The object, its background's palette and its textures.
        at_scene("object", 6.0, "6 s into the object scene, the object faded in");
    }
    return m;
}

// An unknown program folder or a file that cannot be executed leads to the bare name, which execvp
// looks up on the PATH.
std::string show_program()
{
    std::string folder = program_folder();
    std::string beside = folder + "/brovanel";
    if (!folder.empty() && access(beside.c_str(), X_OK) == 0)
        return beside;
    return "brovanel";
}

bool write_previews(const std::string& pack, const std::vector<std::string>& entries, const std::string& dir,
                    std::string* error)
{
    std::string program = show_program();
    std::string listing;
    int status = run_program({program, "--list-scenes", "--no-config", "--data", pack}, &listing);
    std::vector<SceneStart> scenes = parse_scene_list(listing);
    if (status != 0 || scenes.empty()) {
        *error = program + " --list-scenes --data " + pack + " failed (status " + std::to_string(status) +
                 "): the previews need the show's program";
        return false;
    }
    std::vector<CueTime> cues;
    if (!module_cues(pack + "/" + module_file_name, &cues, error))
        return false;
    // One frame per moment; a scene's file is named after the entry only
    // when the scene shows its entries at different moments.
    std::map<std::string, std::vector<std::pair<std::string, PreviewMoment>>> by_scene;
    for (const std::string& entry : entries) {
        PreviewMoment m = preview_moment(entry, scenes, cues);
        if (!m.shown) {
            std::printf("preview: %s is never on screen: no frame\n", entry.c_str());
            continue;
        }
        auto& list = by_scene[m.scene];
        bool same = false;
        // Exact comparison works because entries of one group get their moment from the same sums.
        // The first entry stays and lends its name and reason to the frame.
        for (const auto& [name, other] : list)
            same = same || other.seconds == m.seconds;
        if (!same)
            list.push_back({entry, m});
    }
    std::error_code fs_error;
    fs::create_directories(dir, fs_error);
    if (!fs::is_directory(dir, fs_error)) {
        *error = dir + ": cannot make the folder";
        return false;
    }
    // The process id keeps runs at the same time out of each other's scratch folder.
    std::string scratch = (fs::temp_directory_path(fs_error) / ("brovanel-preview-" + std::to_string(getpid()))).string();
    fs::create_directories(scratch, fs_error);
    bool ok = true;
    for (const auto& [scene, list] : by_scene) {
        for (const auto& [entry, m] : list) {
            std::string file = dir + "/" + scene + (list.size() > 1 ? "-" + lower(fs::path(entry).stem().string()) : "") +
                               ".png";
            std::string digest = scratch + "/frames.txt";
            // These two scenes are drawn at 640x480, the others at 320x200.
            bool hires = scene == "title" || scene == "gallery";
            std::string said;
            status = run_program({program, "--headless", "--quiet", "--no-config", "--data", pack, "--size",
                                  hires ? "640x480" : "320x200", "--start", format_text("%.3fs", m.seconds),
                                  "--seconds", "0.05", "--digest", digest, "--digest-png", "0-0"},
                                 &said);
            std::string frame = digest + ".frame-000000.png";
            // The frame's name is the same for each run, so this test relies on the previous frame
            // having been moved away.
            if (status != 0 || !fs::exists(frame, fs_error)) {
                *error = format_text("%s could not make the frame of %s at %s (status %d): %s", program.c_str(),
                                     scene.c_str(), show_time(m.seconds).c_str(), status, said.c_str());
                ok = false;
                // Leaves the loops instead of returning, so that the scratch folder is still
                // removed below.
                break;
            }
            fs::rename(frame, file, fs_error);
            // A rename cannot cross file systems, and the temporary folder is often on another one
            // than `dir`; then the frame is copied and the source deleted.
            if (fs_error) {
                fs::copy_file(frame, file, fs::copy_options::overwrite_existing, fs_error);
                fs::remove(frame, fs_error);
            }
            std::printf("preview: %s: the %s at %s, %s\n", file.c_str(), scene.c_str(), show_time(m.seconds).c_str(),
                        m.why.c_str());
        }
        if (!ok)
            break;
    }
    fs::remove_all(scratch, fs_error);
    return ok;
}
