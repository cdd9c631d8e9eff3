/*
 * Moves a pack between disk and memory. Reading splits the archive into named entries and loads
 * the module whole; decoding and encoding turn one entry's bytes into an indexed picture and back.
 * Writing puts both files in place through temporaries, so the old ones stay until the new ones
 * are complete and have passed the caller's check. Functions that can fail return false with a
 * text in `error`, and decoding also goes through the loaders' shared failure message, which it
 * clears first.
 */
#include "pack_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "core/data_folder.h"
#include "core/failure.h"
#include "data/archive.h"
#include "data/gif.h"
#include "data/pcx.h"
#include "music/s3m_scan.h"
#include "platform/file_bytes.h"
#include "show/data_check.h"
#include "writers/archive_writer.h"
#include "writers/gif_writer.h"
#include "writers/pcx_writer.h"

namespace fs = std::filesystem;

bool read_source_pack(const std::string& folder, SourcePack* pack, std::string* error)
{
    *pack = SourcePack();
    if (folder.empty()) {
        // An empty folder starts the show's own search, which leaves its answer in shared state
        // that data_folder() reads back. An empty answer becomes \".\" so that the paths built
        // below stay relative to the current folder instead of starting at the root.
        choose_data_folder("");
        pack->folder = data_folder().empty() ? "." : data_folder();
    } else {
        pack->folder = folder;
    }
    std::string archive_path = pack->folder + "/" + archive_file_name;
    if (!check_archive_file(archive_path, error))
        return false;
    std::vector<uint8_t> bytes;
    std::string why;
    if (!read_file_bytes(archive_path, archive_max_file_bytes, &bytes, &why)) {
        *error = archive_path + ": cannot read it: " + why;
        return false;
    }
    // The index is parsed from the same bytes the entries are cut from below, so offsets and
    // contents can't come from two different states of the file. `bytes` must outlive `file`,
    // which reads straight from its buffer.
    FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
    if (!file) {
        *error = archive_path + ": cannot read it";
        return false;
    }
    ArchiveIndex index;
    read_archive_index(file, &index);
    std::fclose(file);
    std::vector<std::string> seen;
    for (const ArchiveEntry& entry : index.entries) {
        std::string name = entry.name;
        // Names are compared in folded form but stored as written. The first of several equal
        // names wins and the later ones become notes, so the entries kept have distinct folded
        // names.
        std::string folded = fold_archive_name(name);
        bool shadowed = false;
        for (const std::string& s : seen)
            shadowed = shadowed || s == folded;
        if (shadowed) {
            pack->notes.push_back("\"" + name + "\" is left out: an earlier entry of the same name hides it");
            continue;
        }
        seen.push_back(folded);
        long long end = archive_index_entry_end(index, entry.offset);
        PackEntry out;
        out.name = name;
        // An entry whose end isn't past its offset is kept with no bytes, which preserves its name
        // and its place in the order.
        if (end > static_cast<long long>(entry.offset))
            out.bytes.assign(bytes.begin() + entry.offset, bytes.begin() + end);
        pack->entries.push_back(std::move(out));
    }
    std::string module_path = pack->folder + "/" + module_file_name;
    if (!read_file_bytes(module_path, s3m_max_file_bytes, &pack->module, &why)) {
        *error = module_path + ": cannot read it: " + why;
        return false;
    }
    return true;
}

// Wraps the bytes in a one-entry archive in memory, so that the show's asset reader opens them as
// it would from a real pack. Formats other than pcx go to the GIF decoder.
bool decode_entry(const std::string& name, AssetFormat format, const std::vector<uint8_t>& bytes,
                  IndexedPicture* picture, std::string* error)
{
    std::vector<uint8_t> archive;
    if (!encode_archive({{name, bytes}}, &archive, error))
        return false;
    FILE* file = fmemopen(archive.data(), archive.size(), "rb");
    if (!file) {
        *error = "cannot read it";
        return false;
    }
    AssetReader reader;
    // The failure text is shared state; without this, a message from an earlier load could be
    // reported as this entry's fault.
    clear_load_failure();
    bool opened = open_asset_in_file(file, name.c_str(), name.c_str(), &reader);
    bool ok = opened;
    *picture = IndexedPicture();
    if (ok && format == AssetFormat::pcx) {
        PcxPicture* pcx = decode_pcx_asset(&reader, decoder_limit());
        ok = pcx != nullptr;
        if (ok) {
            picture->width = pcx->width;
            picture->height = pcx->height;
            picture->pixels.assign(pcx->pixels, pcx->pixels + pcx->pixel_count);
            picture->palette.assign(pcx->palette, pcx->palette + 768);
        }
        delete_pcx_picture(pcx);
    } else if (ok) {
        Picture* gif = decode_gif_asset(&reader, decoder_limit());
        ok = gif != nullptr;
        if (ok) {
            picture->width = gif->width;
            picture->height = gif->height;
            picture->pixels.assign(gif->pixels, gif->pixels + gif->pixel_count);
            picture->palette.assign(gif->palette, gif->palette + 768);
        }
        delete_picture(gif);
    }
    // Only a reader that opened is closed, and it is closed before the file and the archive buffer
    // under it go away.
    if (opened)
        close_asset(&reader);
    std::fclose(file);
    if (!ok)
        *error = load_failure();
    return ok;
}

// Byte 4 holds the number of names, which follow from byte 5, each ended by a zero. With a count
// of 2 and the bytes A 0 B C 0, the first name ends at 6 and the second starts at 7, giving \"A\"
// and \"BC\". If the data runs out, the remaining names come back empty, so the result still has
// as many names as the count says.
std::vector<std::string> object_texture_names(const std::vector<uint8_t>& bytes)
{
    std::vector<std::string> names;
    if (bytes.size() < 5)
        return names;
    size_t at = 5;
    for (int i = 0; i < bytes[4]; ++i) {
        std::string name;
        while (at < bytes.size() && bytes[at] != 0 && name.size() < 100)
            name += static_cast<char>(bytes[at++]);
        ++at;
        names.push_back(name);
    }
    return names;
}

bool encode_entry(AssetFormat format, const IndexedPicture& picture, std::vector<uint8_t>* bytes,
                  std::string* error)
{
    std::vector<uint8_t> rgb(768);
    // The picture's palette has 6-bit components and the encoders are given 8-bit ones, so 63
    // becomes 252. The palette must hold all 768 values, three for each of 256 colours.
    for (int i = 0; i < 768; ++i)
        rgb[i] = static_cast<uint8_t>(picture.palette[i] << 2);
    if (format == AssetFormat::pcx) {
        *bytes = encode_pcx(picture.width, picture.height, picture.pixels.data(), rgb.data());
        return true;
    }
    return encode_gif(picture.width, picture.height, picture.pixels.data(), rgb.data(), 256, bytes, error);
}

namespace {

bool is_link(const std::string& path)
{
    // lstat looks at the link itself, where stat would follow it and report the target. A path
    // that doesn't exist counts as no link.
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A temporary file beside `target`, made afresh (never one that is there).
bool write_temporary(const std::string& target, const std::vector<uint8_t>& bytes, std::string* temporary,
                     std::string* error)
{
    fs::path path(target);
    // For out/BROVANEL.DAT the pattern is out/.BROVANEL.DAT.XXXXXX. Keeping it in the same folder
    // keeps the later rename within one file system, which rename needs.
    std::string pattern = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    // mkstemp writes the chosen name over the X's, so it needs a writable buffer ending in a zero.
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) {
        *error = target + ": cannot make a temporary file beside it: " + std::strerror(errno);
        return false;
    }
    *temporary = name.data();
    size_t done = 0;
    // write may take fewer bytes than asked, so the loop goes on from where the last call stopped.
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            *error = target + ": cannot write: " + std::strerror(errno);
            ::close(fd);
            ::unlink(temporary->c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // mkstemp makes the file readable by its owner alone; the finished pack should be readable by
    // others too.
    fchmod(fd, 0644);
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        *error = target + ": cannot write: " + std::strerror(errno);
        ::unlink(temporary->c_str());
        return false;
    }
    return true;
}

}  // namespace

// Both targets are examined before anything is written, and both temporaries are complete before
// the first rename, so a fault in writing or checking leaves the old pack as it was.
bool write_pack_files(const std::string& out, const std::vector<uint8_t>& archive,
                      const std::vector<uint8_t>& module, PackFilesCheck check, void* context,
                      std::string* error)
{
    if (is_link(out)) {
        *error = out + ": is a symbolic link; brovanel-pack writes through none (give the folder itself)";
        return false;
    }
    std::error_code fs_error;
    if (!fs::exists(out, fs_error))
        fs::create_directories(out, fs_error);
    if (!fs::is_directory(out, fs_error)) {
        *error = out + ": cannot make the folder" + (fs_error ? ": " + fs_error.message() : std::string(
                                                                                                    ": something else has that name"));
        return false;
    }
    const std::string targets[2] = {out + "/" + archive_file_name, out + "/" + module_file_name};
    for (const std::string& target : targets) {
        if (is_link(target)) {
            *error = target + ": is a symbolic link; brovanel-pack writes through none";
            return false;
        }
        // symlink_status doesn't follow links. A missing target is fine, and a regular file will
        // be replaced; a folder or device of that name stops the work.
        if (fs::exists(fs::symlink_status(target, fs_error)) && !fs::is_regular_file(fs::symlink_status(target, fs_error))) {
            *error = target + ": is there and is not a file";
            return false;
        }
    }
    std::string temporaries[2];
    if (!write_temporary(targets[0], archive, &temporaries[0], error))
        return false;
    if (!write_temporary(targets[1], module, &temporaries[1], error)) {
        ::unlink(temporaries[0].c_str());
        return false;
    }
    if (check && !check(temporaries[0], temporaries[1], context, error)) {
        ::unlink(temporaries[0].c_str());
        ::unlink(temporaries[1].c_str());
        return false;
    }
    for (int k = 0; k < 2; ++k) {
        if (std::rename(temporaries[k].c_str(), targets[k].c_str()) != 0) {
            *error = targets[k] + ": cannot put it in place: " + std::strerror(errno);
            // Starts at k because the temporaries before it have already been renamed and no
            // longer exist under their old names.
            for (int j = k; j < 2; ++j)
                ::unlink(temporaries[j].c_str());
            return false;
        }
    }
    return true;
}
