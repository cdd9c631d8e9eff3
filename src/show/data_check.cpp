#include "show/data_check.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "core/data_folder.h"
#include "core/failure.h"
#include "data/archive.h"
#include "data/gif.h"
#include "data/pcx.h"
#include "platform/cue_renderer.h"
#include "platform/file_bytes.h"
#include "platform/s3m_scan.h"
#include "render3d/object_file.h"
#include "render3d/object_scene.h"
#include "scenes/closing_scroller.h"
#include "scenes/gallery.h"
#include "scenes/glyph_tunnel.h"
#include "scenes/scene_pictures.h"
#include "scenes/title_sequence.h"
#include "scenes/window_scene.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t hires_frame_bytes = 640 * 480;

ShowEntry gif(const char* name, const char* scene, int32_t min_pixels, int32_t max_pixels)
{
    ShowEntry entry;
    entry.name = name;
    entry.scene = scene;
    entry.min_pixels = min_pixels;
    entry.max_pixels = max_pixels;
    return entry;
}

PictureLimit limit_of(const ShowEntry& entry)
{
    return {entry.max_pixels, std::string(entry.scene) + " can use"};
}

// An object's textures are 256x256.
const PictureLimit& texture_limit()
{
    static const PictureLimit limit{texture_size * texture_size, "an object's texture can use"};
    return limit;
}

std::vector<ShowEntry> make_show_entries()
{
    std::vector<ShowEntry> entries = {
        gif("logo1.GIF", "the title", 0, title_picture_max_pixels),
        gif("logof.GIF", "the title", 0, title_picture_max_pixels),
        gif("present.GIF", "the title", hires_frame_bytes, title_picture_max_pixels),
        gif("presents.GIF", "the title", 0, title_picture_max_pixels),
    };
    // The gallery's photos, in the order its slots load them.
    for (const char* photo : {"fot1.gif", "ovalt.gif", "fot2.gif", "qek.gif", "fot3.gif", "yrno.gif", "fot4.gif",
                              "pemsa.gif", "fot5.gif", "dravil.gif", "fenwur.gif"}) {
        ShowEntry entry = gif(photo, "the gallery", 0, gallery_photo_max_pixels);
        entry.width = 320;
        entry.height = 200;
        entries.push_back(entry);
    }
    entries.push_back(
        gif("battle2.gif", "the gallery", gallery_background_stride * 480, gallery_background_max_pixels));
    entries.push_back(gif("TUNNEL01.GIF", "the tunnel", 0, frame_picture_max_pixels));
    entries.push_back(gif("TUNNEL02.GIF", "the tunnel", texture_bytes, texture_bytes));
    entries.push_back(gif("ROTEX1.GIF", "the rotating texture", texture_bytes, texture_bytes));
    entries.push_back(gif("ROTEX2.GIF", "the rotating texture", texture_bytes, texture_bytes));
    entries.push_back(gif("ROTEX3.GIF", "the rotating texture", 0, frame_picture_max_pixels));
    for (int32_t j = 0; j < glyph_count; ++j) {
        char name[16];
        glyph_picture_name(j, name);
        entries.push_back(gif(name, "the glyph tunnel", glyph_bytes, glyph_bytes));
    }
    entries.push_back(gif("TUNROTX1.GIF", "the glyph tunnel", texture_bytes, texture_bytes));
    entries.push_back(gif("Vorn.GIF", "the object scene", 0, object_background_max_pixels));
    ShowEntry object;
    object.name = "Vorn.Y3D";
    object.format = ShowEntryFormat::object;
    object.scene = "the object scene";
    entries.push_back(object);
    entries.push_back(gif("pas2.gif", "the window scene", scenery_texture_size, scenery_texture_size));
    entries.push_back(gif("Finestr.gif", "the window scene", window_frame_size, window_frame_size));
    ShowEntry closing;
    closing.name = "kolmvara.pcx";
    closing.format = ShowEntryFormat::pcx;
    closing.scene = "the closing scene";
    closing.width = closing_picture_width;
    closing.min_pixels = closing_picture_bytes;
    closing.max_pixels = closing_picture_bytes;
    entries.push_back(closing);
    ShowEntry scroll = closing;
    scroll.name = "scroll.pcx";
    scroll.min_pixels = 1;
    scroll.max_pixels = scroll_picture_max_pixels;
    entries.push_back(scroll);
    return entries;
}

std::string fold(const std::string& name)
{
    std::string out = name;
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
    }
    return out;
}

std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string format_text(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// The size rules of a decoded picture; "" when it meets them.
std::string size_fault(const ShowEntry& entry, int64_t width, int64_t height, int64_t pixels)
{
    if (entry.width != 0 && entry.height != 0 && (width != entry.width || height != entry.height))
        return format_text("the picture is %lldx%lld; %s needs exactly %dx%d", static_cast<long long>(width),
                           static_cast<long long>(height), entry.scene, entry.width, entry.height);
    if (entry.width != 0 && width != entry.width)
        return format_text("the picture is %lldx%lld; %s needs it %d pixels wide", static_cast<long long>(width),
                           static_cast<long long>(height), entry.scene, entry.width);
    if (pixels < entry.min_pixels)
        return format_text("the picture is %lldx%lld; %s needs at least %d pixels", static_cast<long long>(width),
                           static_cast<long long>(height), entry.scene, entry.min_pixels);
    return "";
}

std::string absolute_text(const std::string& folder)
{
    std::error_code error;
    fs::path path = fs::absolute(folder.empty() ? fs::path(".") : fs::path(folder), error);
    if (error)
        return folder;
    std::string text = path.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

bool exists(const std::string& path)
{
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
    bool module_missing = !exists(data_file_path("BROVANEL.S3M"));
    std::string what = module_missing ? "neither BROVANEL.DAT nor BROVANEL.S3M" : "no BROVANEL.DAT";
    if (data_folder_from_option())
        return format_text("%s in %s (--data); --data DIR names the folder that holds them", what.c_str(),
                           absolute_text(data_folder()).c_str());
    const std::vector<std::string>& searched = searched_data_folders();
    std::string text = what + " in the current folder " + absolute_text("");
    if (searched.size() > 1) {
        text += ", nor in ";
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
    long long end = archive_entry_end(reader.archive, reader.offset);
    if (picture && reader.position > end) {
        asset_failure(&reader, "the picture is cut short: it needs %lld bytes, its entry holds %lld",
                      reader.position - reader.offset, end - reader.offset);
        delete_picture(picture);
        picture = nullptr;
    }
    close_asset(&reader);
    return picture;
}

// The object's textures (the names after its 5-byte header), each whole.
bool textures_whole(const std::string& archive_path, const char* object_name)
{
    AssetReader reader;
    if (!open_asset_in(archive_path.c_str(), object_name, &reader))
        return false;
    uint8_t header[5];
    bool ok = read_asset_bytes(&reader, header, sizeof header);
    std::vector<std::string> names;
    for (int i = 0; ok && i < header[4]; ++i) {
        char name[texture_name_capacity];
        ok = read_name(name, sizeof name, &reader);
        names.push_back(name);
    }
    close_asset(&reader);
    for (const std::string& name : names) {
        Picture* picture = ok ? load_whole_gif(archive_path, name.c_str(), texture_limit()) : nullptr;
        ok = picture != nullptr;
        delete_picture(picture);
    }
    return ok;
}

}  // namespace

const std::vector<ShowEntry>& show_entries()
{
    static const std::vector<ShowEntry> entries = make_show_entries();
    return entries;
}

const ShowEntry* find_show_entry(const std::string& name)
{
    for (const ShowEntry& entry : show_entries()) {
        if (fold(entry.name) == fold(name))
            return &entry;
    }
    return nullptr;
}

bool check_show_entry(const std::string& archive_path, const ShowEntry& entry, std::string* summary,
                      std::string* error)
{
    clear_load_failure();
    std::string fault;
    switch (entry.format) {
    case ShowEntryFormat::gif: {
        Picture* picture = load_whole_gif(archive_path, entry.name.c_str(), limit_of(entry));
        if (!picture) {
            *error = load_failure();
            return false;
        }
        fault = size_fault(entry, picture->width, picture->height, picture->pixel_count);
        *summary = format_text("GIF %dx%d", picture->width, picture->height);
        delete_picture(picture);
        break;
    }
    case ShowEntryFormat::pcx: {
        PcxPicture* picture = load_pcx_from(archive_path.c_str(), entry.name.c_str(), limit_of(entry));
        if (!picture) {
            *error = load_failure();
            return false;
        }
        fault = size_fault(entry, picture->width, picture->height, picture->pixel_count);
        *summary = format_text("PCX %ux%u", picture->width, picture->height);
        delete_pcx_picture(picture);
        break;
    }
    case ShowEntryFormat::object: {
        auto object = std::make_unique<Object3D>();
        if (!load_object_from(archive_path.c_str(), entry.name.c_str(), object.get())) {
            *error = load_failure();
            return false;
        }
        *summary = format_text("Y3D, %u textures, %u meshes, %u camera keys", object->texture_count,
                               object->mesh_count, object->camera_key_count + 1u);
        free_object(object.get());
        if (!textures_whole(archive_path, entry.name.c_str())) {
            *error = load_failure();
            return false;
        }
        break;
    }
    }
    if (!fault.empty()) {
        *error = archive_path + ": \"" + entry.name + "\": " + fault;
        return false;
    }
    return true;
}

bool check_archive_file(const std::string& path, std::string* error)
{
    std::error_code status_error;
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

bool check_module_file(const std::string& path, std::string* error)
{
    std::vector<uint8_t> bytes;
    std::string what;
    if (!read_file_bytes(path, s3m_max_file_bytes, &bytes, &what)) {
        *error = path + ": cannot read it: " + what;
        return false;
    }
    S3mScan scan;
    if (!scan_s3m(bytes.data(), bytes.size(), &scan, nullptr, &what)) {
        *error = path + ": " + what;
        return false;
    }
    if (scan.sync_count == 0) {
        *error = path + ": the module holds no cues (effect W), which the scenes wait for";
        return false;
    }
    CueRenderer* renderer = cue_renderer_open(bytes.data(), bytes.size(), ModuleEnd::stop, &what);
    if (!renderer) {
        *error = path + ": " + what;
        return false;
    }
    cue_renderer_close(renderer);
    return true;
}

bool check_show_data(bool need_module, std::string* error)
{
    if (!check_data_option(error))
        return false;
    std::string archive = data_file_path("BROVANEL.DAT");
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
    for (const ShowEntry& entry : show_entries()) {
        std::string summary;
        if (!check_show_entry(archive, entry, &summary, error))
            return false;
    }
    if (need_module && !check_module_file(data_file_path("BROVANEL.S3M"), error)) {
        *error += "; the scenes wait for the module's cues, so the show cannot play without it "
                  "(--seconds S plays that long without music)";
        return false;
    }
    return true;
}
