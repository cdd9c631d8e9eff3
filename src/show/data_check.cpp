#include "show/data_check.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "core/data_folder.h"
#include "core/failure.h"
#include "core/format_text.h"
#include "data/archive.h"
#include "data/gif.h"
#include "data/pcx.h"
#include "data/picture_subset.h"
#include "music/cue_check.h"
#include "music/cue_renderer.h"
#include "platform/file_bytes.h"
#include "music/s3m_scan.h"
#include "data/object_file.h"
#include "platform/clock.h"
#include "scenes/object_scene.h"

namespace {

namespace fs = std::filesystem;

// Used for messages only: an empty folder stands for the current one, and a path that cannot be
// made absolute is returned as it was given.
std::string absolute_text(const std::string& folder)
{
    std::error_code error;
    fs::path path = fs::absolute(folder.empty() ? fs::path(".") : fs::path(folder), error);
    if (error)
        return folder;
    std::string text = path.lexically_normal().string();
    // Normalising keeps the final slash of "data/"; the size test leaves the root "/" whole.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

bool exists(const std::string& path)
{
    // With an error_code the call does not throw, and a path that cannot be examined counts as
    // absent. Links are followed, so a dangling one is absent too, unlike in something_named.
    std::error_code error;
    return fs::exists(path, error);
}

// Something of that name is there, whatever it is or points at (a symbolic
// link that loops or leads nowhere included): the check then says what is
// wrong with it rather than that it is missing.
bool something_named(const std::string& path)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

std::string archive_not_found()
{
    bool module_missing = !exists(data_file_path(module_file_name));
    std::string what = module_missing ? "neither BROVANEL.DAT nor BROVANEL.S3M" : "no BROVANEL.DAT";
    if (data_folder_from_option())
        return format_text("%s in %s (--data); --data DIR names the folder that holds them", what.c_str(),
                           absolute_text(data_folder()).c_str());
    const std::vector<std::string>& searched = searched_data_folders();
    std::string text = what + " in the current folder " + absolute_text("");
    if (searched.size() > 1) {
        text += ", nor in ";
        // The current folder is already named in the text, so the list starts at index 1. Four
        // searched folders end as "nor in B, C or D".
        for (size_t i = 1; i < searched.size(); ++i) {
            if (i > 1)
                text += i + 1 == searched.size() ? " or " : ", ";
            text += searched[i];
        }
    }
    return text + "; --data DIR reads them from another folder";
}

bool check_data_option(std::string* error)
{
    // Without --data there is no single folder to blame; a missing archive is then explained by
    // archive_not_found, which lists the places searched.
    if (!data_folder_from_option())
        return true;
    std::error_code status_error;
    fs::file_status status = fs::status(data_folder(), status_error);
    if (!fs::exists(status)) {
        *error = "--data " + data_folder() + ": no such folder";
        return false;
    }
    if (!fs::is_directory(status)) {
        *error = "--data " + data_folder() + ": not a folder (give the folder that holds BROVANEL.DAT)";
        return false;
    }
    return true;
}

bool archive_has_entries(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::vector<ArchiveEntry> entries;
    // The result is kept in a variable so that the file is closed whether the directory could be
    // read or not.
    bool any = read_archive_directory(file, &entries) && !entries.empty();
    std::fclose(file);
    return any;
}

// A GIF decoded as the show decodes it, which must also end inside its own
// entry: a picture cut short goes on reading the next entry's bytes as if
// they were its own and may still come out whole.
Picture* load_whole_gif(const std::string& archive_path, const char* name, const PictureLimit& limit)
{
    AssetReader reader;
    if (!open_asset_in(archive_path.c_str(), name, &reader))
        return nullptr;
    Picture* picture = decode_gif_asset(&reader, limit);
    // The end can be compared only after decoding, when position shows how far the decoder read.
    // An entry from 1000 to 1500 with position at 1520 is reported as needing 520 bytes and
    // holding 500; stopping exactly at 1500 is accepted. A picture that failed to decode skips
    // this test and gets no second failure message.
    long long end = archive_entry_end(reader.archive, reader.offset);
    if (picture && reader.position > end) {
        asset_failure(&reader, "the picture is cut short: it needs %lld bytes, its entry holds %lld",
                      reader.position - reader.offset, end - reader.offset);
        delete_picture(picture);
        picture = nullptr;
    }
    close_asset(&reader);
    // The caller owns the picture and releases it with delete_picture.
    return picture;
}

// The object's textures (the names after its 5-byte header), each whole.
bool textures_whole(const std::string& archive_path, const char* object_name)
{
    std::vector<std::string> names;
    bool ok = read_object_texture_names(archive_path.c_str(), object_name, &names);
    for (const std::string& name : names) {
        Picture* picture = ok ? load_whole_gif(archive_path, name.c_str(), object_texture_limit()) : nullptr;
        ok = picture != nullptr;
        delete_picture(picture);
    }
    return ok;
}

// Why the picture entry `name` leaves the subset the decoders read (a GIF
// with an extension block first, say), judged by its first bytes within
// its own entry; "" when it keeps to it.
std::string subset_clause(const std::string& archive_path, const char* name)
{
    AssetReader reader;
    if (!open_asset_in(archive_path.c_str(), name, &reader))
        return "";
    std::vector<uint8_t> head(picture_subset_head_bytes);
    size_t got = read_asset_some(&reader, head.data(), head.size());
    // After the read: finding the entry's end moves the file's position.
    long long own = archive_entry_end(reader.archive, reader.offset) - reader.offset;
    close_asset(&reader);
    if (own >= 0 && static_cast<long long>(got) > own)
        got = static_cast<size_t>(own);
    return picture_subset_clause(head.data(), got);
}

// The refusal of a picture, with why when its file leaves the subset.
std::string picture_refusal(const std::string& archive_path, const char* name, const std::string& refusal)
{
    std::string clause = subset_clause(archive_path, name);
    return clause.empty() ? refusal : refusal + "; " + clause;
}

// The refusal of an object file, with why when one of its textures leaves
// the subset.
std::string object_refusal(const std::string& archive_path, const char* name, const std::string& refusal)
{
    std::vector<std::string> textures;
    read_object_texture_names(archive_path.c_str(), name, &textures);
    for (const std::string& texture : textures) {
        std::string clause = subset_clause(archive_path, texture.c_str());
        if (!clause.empty())
            return refusal + "; texture \"" + texture + "\": " + clause;
    }
    return refusal;
}

}  // namespace

bool check_show_entry(const std::string& archive_path, const ShowAsset& entry, std::string* summary,
                      std::string* error)
{
    clear_load_failure();
    std::string fault;
    switch (entry.format) {
    case AssetFormat::gif: {
        Picture* picture = load_whole_gif(archive_path, entry.name, asset_limit(entry));
        if (!picture) {
            *error = picture_refusal(archive_path, entry.name, load_failure());
            return false;
        }
        fault = asset_size_fault(entry, picture->width, picture->height, picture->pixel_count);
        *summary = format_text("GIF %dx%d", picture->width, picture->height);
        delete_picture(picture);
        break;
    }
    case AssetFormat::pcx: {
        PcxPicture* picture = load_pcx_from(archive_path.c_str(), entry.name, asset_limit(entry));
        if (!picture) {
            *error = picture_refusal(archive_path, entry.name, load_failure());
            return false;
        }
        fault = asset_size_fault(entry, picture->width, picture->height, picture->pixel_count);
        *summary = format_text("PCX %ux%u", picture->width, picture->height);
        delete_pcx_picture(picture);
        break;
    }
    case AssetFormat::object: {
        auto object = std::make_unique<Object3D>();
        if (!load_object_from(archive_path.c_str(), entry.name, object.get())) {
            *error = object_refusal(archive_path, entry.name, load_failure());
            return false;
        }
        *summary = format_text("Y3D, %u textures, %u meshes, %u camera keys", object->texture_count,
                               object->mesh_count, object->camera_key_count + 1u);
        free_object(object.get());
        if (!textures_whole(archive_path, entry.name)) {
            *error = object_refusal(archive_path, entry.name, load_failure());
            return false;
        }
        break;
    }
    }
    if (!fault.empty()) {
        *error = archive_path + ": \"" + std::string(entry.name) + "\": " + fault;
        if (entry.format != AssetFormat::object)
            *error = picture_refusal(archive_path, entry.name, *error);
        return false;
    }
    return true;
}

bool check_archive_file(const std::string& path, std::string* error)
{
    std::error_code status_error;
    // A folder gets its own message here. If the status cannot be read, the path goes on to
    // open_regular_file, which supplies the reason.
    fs::file_status status = fs::status(path, status_error);
    if (fs::is_directory(status)) {
        *error = path + ": is a folder, not an asset archive";
        return false;
    }
    // A regular file only (never waiting on a FIFO), and no larger than an
    // archive can be.
    std::string why;
    FILE* file = open_regular_file(path, archive_max_file_bytes, &why);
    if (!file) {
        *error = path + ": cannot open: " + why;
        return false;
    }
    std::string what;
    bool ok = check_archive_directory(file, &what);
    std::fclose(file);
    if (!ok)
        *error = path + ": " + what;
    return ok;
}

uint32_t object_track_ms(const std::string& archive_path)
{
    auto object = std::make_unique<Object3D>();
    if (!load_object_from(archive_path.c_str(), object_file_asset.name, object.get())) {
        clear_load_failure();
        return 0;
    }
    uint32_t end_frame = object->camera_keys.empty() ? 0 : object_scene_end_frame(*object);
    free_object(object.get());
    // The scene ends at the first pass whose clock, 70 a second from the
    // elapsed ms, is past the track's end frame.
    uint32_t ms = end_frame * 1000u / 70u;
    while (static_cast<uint32_t>(ms * static_cast<double>(0.001f) * 70.0) <= end_frame)
        ++ms;
    return ms;
}

namespace {

enum class ModuleFault {
    none,
    no_cues,  // it cannot be read or played, or gives no cue at all
    waits,    // a scene would wait for ever
};

// What is wrong with the module at `path`, with "PATH: what" in *error.
ModuleFault module_fault(const std::string& path, const CueCheckSetup& setup, std::string* error)
{
    std::vector<uint8_t> bytes;
    std::string what;
    if (!read_file_bytes(path, s3m_max_file_bytes, &bytes, &what)) {
        *error = path + ": cannot read it: " + what;
        return ModuleFault::no_cues;
    }
    S3mScan scan;
    if (!scan_s3m(bytes.data(), bytes.size(), &scan, nullptr, &what)) {
        *error = path + ": " + what;
        return ModuleFault::no_cues;
    }
    if (scan.sync_count == 0) {
        *error = path + ": the module holds no cues (effect W), which the scenes wait for";
        return ModuleFault::no_cues;
    }
    CueCheckReport report;
    if (!check_module_cues(bytes.data(), bytes.size(), setup, &report, &what)) {
        *error = path + ": " + what;
        return ModuleFault::no_cues;
    }
    if (report.ok)
        return ModuleFault::none;
    *error = path + ": " + report.scenes.back().fault;
    return scan.played_sync_count == 0 ? ModuleFault::no_cues : ModuleFault::waits;
}

CueCheckSetup cue_check_setup(const std::string& archive_path)
{
    CueCheckSetup setup;
    setup.refresh = clock_refresh_rate();
    setup.object_track_ms = object_track_ms(archive_path);
    return setup;
}

}  // namespace

bool check_module_file(const std::string& path, const CueCheckSetup& setup, std::string* error)
{
    return module_fault(path, setup, error) == ModuleFault::none;
}

bool check_module_file(const std::string& path, const std::string& archive_path, std::string* error)
{
    return check_module_file(path, cue_check_setup(archive_path), error);
}

bool check_show_data(const ShowBound& bound, std::string* error, std::string* warning)
{
    if (!check_data_option(error))
        return false;
    std::string archive = data_file_path(archive_file_name);
    if (!something_named(archive)) {
        *error = archive_not_found();
        return false;
    }
    if (!check_archive_file(archive, error))
        return false;
    if (!archive_has_entries(archive)) {
        *error = archive + ": the archive's directory lists no entries";
        return false;
    }
    for (const ShowAsset& entry : show_assets()) {
        std::string summary;
        if (!check_show_entry(archive, entry, &summary, error))
            return false;
    }
    const std::string module = data_file_path(module_file_name);
    if (bound.seconds_ms == 0) {
        switch (module_fault(module, cue_check_setup(archive), error)) {
        case ModuleFault::none:
            return true;
        case ModuleFault::no_cues:
            *error += "; the scenes wait for the module's cues, so the show cannot play without it "
                      "(--seconds S plays that long without music)";
            return false;
        case ModuleFault::waits:
            *error += "; the show would wait for ever (--seconds S bounds a run)";
            return false;
        }
    }
    // A bounded run plays whatever the module gives (one that gives no cue
    // is the music's own warning), and warns of a scene that starts within
    // the bound and would wait for ever.
    if (!warning)
        return true;
    CueCheckSetup setup = cue_check_setup(archive);
    setup.until_ms = bound.seconds_ms;
    setup.until_scene = bound.from_scene;
    std::string fault;
    if (module_fault(module, setup, &fault) == ModuleFault::waits)
        *warning = "warning: " + fault + "; the run ends at its --seconds";
    return true;
}

bool check_show_data(bool need_module, std::string* error)
{
    if (need_module)
        return check_show_data(ShowBound{}, error);
    ShowBound bound;
    bound.seconds_ms = UINT32_MAX;
    return check_show_data(bound, error);
}
