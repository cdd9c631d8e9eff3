// brovanel-assets OUTDIR: generates the default asset pack, OUTDIR/BROVANEL.DAT
// (every picture of the show and the object) and OUTDIR/BROVANEL.S3M (the
// music, its synchronisation commands placed from the cue sheet). Two runs
// give the same bytes. brovanel-assets --report PACKDIR prints how a pack
// looks and sounds (assets/pack_report.h).

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <string>
#include <vector>

#include "core/data_folder.h"
#include "assets/icons.h"
#include "assets/music.h"
#include "assets/object_assets.h"
#include "assets/pack_report.h"
#include "assets/pictures.h"
#include "assets/png_dump.h"
#include "assets/wav_preview.h"
#include "writers/archive_writer.h"
#include "writers/gif_writer.h"
#include "writers/pcx_writer.h"
#include "writers/s3m_writer.h"

namespace {

// The arguments select one of three jobs: a template module, a report on an existing pack, or the
// pack itself, with icons before it or alone. The first two return early and refuse the options
// that belong to the others. The pack is built in memory as music, pictures and object data, and
// its contents are checked before the archive and module are written. Helpers return false with a
// message in an error string, which main prints before leaving with status 1; status 2 means the
// command line was wrong.
const char* usage =
    "usage: brovanel-assets [--cues FILE] [--png DIR] [--wav FILE] OUTDIR\n"
    "       brovanel-assets [--cues FILE] --report PACKDIR\n"
    "       brovanel-assets [--cues FILE] --template-module FILE.s3m\n"
    "Generates the default asset pack: OUTDIR/BROVANEL.DAT and OUTDIR/BROVANEL.S3M.\n"
    "  --cues FILE  the cue sheet that places the music's synchronisation commands\n"
    "               (default: assets/cues.txt of the sources, built into the tool)\n"
    "  --png DIR    also write every picture as DIR/NAME.png, to look at them\n"
    "               (DIR and OUTDIR are made when missing)\n"
    "  --wav FILE   also render the music to a WAV file, to listen to it\n"
    "  --icons DIR  write the program's icon, made from the logo, as\n"
    "               DIR/hicolor/NxN/apps/brovanel.png (16 to 512 pixels), and\n"
    "               DIR/brovanel-maskable-512.png for a web app; OUTDIR may then\n"
    "               be left out\n"
    "  --template-module FILE.s3m  write a module for a musician to start from: the\n"
    "               cues of the cue sheet in place (effect W on channel 2), a click\n"
    "               on every beat (channel 1) at the show's pace (speed 6, 125 BPM:\n"
    "               rows of 120 ms) for 4:28.8, and nothing else; writes nothing\n"
    "               else\n"
    "  --report PACKDIR  print how the pack in PACKDIR looks and sounds (brightness,\n"
    "               contrast, detail, dynamics), each reading beside the bound it\n"
    "               was tuned to; writes nothing (see doc/asset-report.md)\n";

// Only the GIF branch can fail. Its message gets the picture's name in front, because main prints
// the error without saying which picture it was working on.
bool encode_picture(const PackPicture& p, std::vector<uint8_t>* bytes, std::string* error)
{
    if (p.format == PictureFormat::pcx) {
        *bytes = encode_pcx(p.canvas.width, p.canvas.height, p.canvas.pixels.data(), p.canvas.palette.data());
        return true;
    }
    if (!encode_gif(p.canvas.width, p.canvas.height, p.canvas.pixels.data(), p.canvas.palette.data(),
                    p.color_count, bytes, error)) {
        *error = p.name + ": " + *error;
        return false;
    }
    return true;
}

// Writes through a temporary file, so a failure leaves no half-written file.
// The folder, made with its parents when missing; false with a message
// naming it when it cannot be made or something else has its name.
bool make_folder(const std::string& folder, std::string* error)
{
    std::error_code fs_error;
    // The error_code overload reports failure without throwing. Its return value is ignored
    // because it is also false when the folder already exists; the is_directory test below decides
    // instead.
    std::filesystem::create_directories(folder, fs_error);
    if (std::filesystem::is_directory(folder))
        return true;
    *error = "cannot create the folder " + folder + ": " +
             (fs_error ? fs_error.message() : std::string("something else has that name"));
    return false;
}

// Replaces the file at path in one step: an earlier file there stays whole until the rename, and
// also when the write fails.
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error)
{
    // The temporary sits beside the target, since a rename cannot cross file systems.
    std::string temp = path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        *error = temp + ": cannot create the file";
        return false;
    }
    // An empty vector counts as success: fwrite returns 0, which equals the size, and an empty
    // file results.
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that it runs even after a short write. Its result matters too,
    // because buffered bytes may only reach the disk, and fail, at the close.
    ok = std::fclose(f) == 0 && ok;
    // The rename is tried only after a complete write; whichever of the two fails, the temporary
    // is removed.
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        *error = path + ": cannot write the file";
        return false;
    }
    return true;
}

// The pack's entries against the show's list of the entries it reads:
// false with every fault, each naming its entry, in *error.
bool check_pack(const std::vector<PackedAsset>& pack, std::string* error)
{
    // All faults are gathered into one message, a line for each, so a single run shows everything
    // that needs mending.
    std::vector<std::string> faults = pack_faults(pack);
    if (faults.empty())
        return true;
    *error = "the pack does not hold what the show reads, so it is not written:";
    for (const std::string& fault : faults)
        *error += "\n  " + fault;
    return false;
}

bool make_pictures(std::vector<PackPicture>* pictures, std::string* error)
{
    using Maker = bool (*)(std::vector<PackPicture>*, std::string*);
    const Maker makers[] = {make_title_pictures,  make_gallery_pictures, make_tunnel_pictures,
                            make_rotex_pictures,  make_glyph_pictures,   make_window_pictures,
                            make_closing_pictures};
    // The first maker that fails ends the loop with its message in *error; main then stops, so a
    // partly filled list is never packed.
    for (Maker make : makers) {
        if (!make(pictures, error))
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string out_dir, cue_path, png_dir, wav_path, icon_dir, report_dir, template_path;
    // An option takes the argument after it whatever that looks like, and a repeated option keeps
    // its last value. An option standing last without a value fails its i + 1 < argc test and ends
    // as an unexpected argument, as --png does in "OUTDIR --png".
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (arg == "--icons" && i + 1 < argc) {
            icon_dir = argv[++i];
        } else if (arg == "--report" && i + 1 < argc) {
            report_dir = argv[++i];
        } else if (arg == "--template-module" && i + 1 < argc) {
            template_path = argv[++i];
        } else if ((arg == "--cues" || arg == "--png" || arg == "--wav") && i + 1 < argc) {
            (arg == "--cues" ? cue_path : arg == "--png" ? png_dir : wav_path) = argv[++i];
        } else if (!arg.empty() && arg[0] != '-' && out_dir.empty()) {
            // Only the first plain argument lands here; a second one finds out_dir filled and is
            // refused below.
            out_dir = arg;
        } else {
            std::fprintf(stderr, "brovanel-assets: unexpected argument \"%s\"\n%s", arg.c_str(), usage);
            return 2;
        }
    }
    if (!template_path.empty()) {
        // An empty string stands for an option that was not given. Testing report_dir here means
        // that asking for both a template and a report is an error, not a silent choice.
        if (!out_dir.empty() || !png_dir.empty() || !wav_path.empty() || !icon_dir.empty() || !report_dir.empty()) {
            std::fprintf(stderr, "brovanel-assets: --template-module writes one module; it takes only --cues\n%s",
                         usage);
            return 2;
        }
        std::vector<Cue> cues;
        S3mSong song;
        std::vector<uint8_t> module;
        std::string error;
        // The built-in sheet is parsed under the name of its source file, so that messages about
        // it can still name a file and line.
        bool sheet_read = cue_path.empty() ? parse_cue_sheet(built_in_cue_sheet, "assets/cues.txt", &cues, &error)
                                           : read_cue_sheet(cue_path, &cues, &error);
        // Each step needs the result of the one before, and || stops at the first failure, so
        // error holds that step's message and the file is touched only once the module is fully
        // encoded.
        if (!sheet_read || !compose_template(cues, &song, &error) || !encode_s3m(song, &module, &error) ||
            !write_file(template_path, module, &error)) {
            std::fprintf(stderr, "brovanel-assets: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    if (!report_dir.empty()) {
        if (!out_dir.empty() || !png_dir.empty() || !wav_path.empty() || !icon_dir.empty()) {
            std::fprintf(stderr, "brovanel-assets: --report reads a pack and writes nothing; it takes only --cues\n%s",
                         usage);
            return 2;
        }
        std::vector<Cue> cues;
        std::string error;
        bool sheet_read = cue_path.empty() ? parse_cue_sheet(built_in_cue_sheet, "assets/cues.txt", &cues, &error)
                                           : read_cue_sheet(cue_path, &cues, &error);
        if (!sheet_read) {
            std::fprintf(stderr, "brovanel-assets: %s\n", error.c_str());
            return 1;
        }
        // The report's own result becomes the exit status.
        return report_pack(report_dir, cues);
    }
    // Icons come before the test for OUTDIR because they can be the whole job: with --icons alone
    // the program ends here with status 0.
    if (!icon_dir.empty()) {
        std::string icon_error;
        if (!write_icons(icon_dir, &icon_error)) {
            std::fprintf(stderr, "brovanel-assets: %s\n", icon_error.c_str());
            return 1;
        }
        if (out_dir.empty())
            return 0;
    }
    if (out_dir.empty()) {
        std::fputs(usage, stderr);
        return 2;
    }
    // The folders first, then the music: a folder that cannot be made or a
    // mistake in the cue sheet is reported at once.
    std::string error;
    if (!make_folder(out_dir, &error) || (!png_dir.empty() && !make_folder(png_dir, &error))) {
        std::fprintf(stderr, "brovanel-assets: %s\n", error.c_str());
        return 1;
    }
    // song outlives the encoding because the WAV preview at the end is rendered from it, while the
    // encoded module waits in memory until the archive is written.
    std::vector<Cue> cues;
    S3mSong song;
    std::vector<uint8_t> module;
    bool sheet_read = cue_path.empty() ? parse_cue_sheet(built_in_cue_sheet, "assets/cues.txt", &cues, &error)
                                       : read_cue_sheet(cue_path, &cues, &error);
    if (!sheet_read || !compose_music(cues, &song, &error) ||
        !encode_s3m(song, &module, &error)) {
        std::fprintf(stderr, "brovanel-assets: %s\n", error.c_str());
        return 1;
    }

    std::vector<PackPicture> pictures;
    if (!make_pictures(&pictures, &error)) {
        std::fprintf(stderr, "brovanel-assets: %s\n", error.c_str());
        return 1;
    }
    // The pack is checked against the show's list before anything of it is
    // written.
    std::vector<PackedAsset> packed;
    // A description of each picture, with its size taken from the canvas, is enough for the check,
    // so no picture is encoded for a pack that would be refused.
    for (const PackPicture& p : pictures)
        packed.push_back({p.name, p.format == PictureFormat::pcx ? AssetFormat::pcx : AssetFormat::gif,
                          p.canvas.width, p.canvas.height, false});
    // The object's maker is handed the same list, which therefore has to be complete before
    // check_pack sees it. Its members are held back until the pictures are in.
    std::vector<ArchiveMember> object_members = make_object_assets(&packed);
    if (!check_pack(packed, &error)) {
        std::fprintf(stderr, "brovanel-assets: %s\n", error.c_str());
        return 1;
    }
    std::vector<ArchiveMember> members;
    for (const PackPicture& p : pictures) {
        ArchiveMember m;
        m.name = p.name;
        if (!encode_picture(p, &m.data, &error)) {
            std::fprintf(stderr, "brovanel-assets: %s\n", error.c_str());
            return 1;
        }
        members.push_back(std::move(m));
        // PNG copies are written as the loop goes, so an error at a later picture leaves the
        // earlier copies in place.
        if (!png_dir.empty() && !write_png(png_dir + "/" + p.name + ".png", p.canvas, &error)) {
            std::fprintf(stderr, "brovanel-assets: %s\n", error.c_str());
            return 1;
        }
    }
    // Pictures come first in the archive, then the object's members. The data is moved, so
    // object_members must not be read after this loop.
    for (ArchiveMember& m : object_members)
        members.push_back(std::move(m));
    // The module is written only if the archive succeeded.
    if (!write_archive(out_dir + "/" + archive_file_name, members, &error) ||
        !write_file(out_dir + "/" + module_file_name, module, &error)) {
        std::fprintf(stderr, "brovanel-assets: %s\n", error.c_str());
        return 1;
    }

    // The preview comes last: if it fails, the status is 1 although the archive and module are
    // already in place.
    if (!wav_path.empty() && !write_music_preview(song, wav_path, &error)) {
        std::fprintf(stderr, "brovanel-assets: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
