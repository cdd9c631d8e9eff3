// replace ARCHIVE NAME FILE: the entry NAME (any case) of the archive gets
// FILE's bytes; every other entry keeps its name, order and bytes. The new
// archive is written beside the old one into a file made for it alone,
// checked, and renamed over the old one only when the new entry passes the
// checks the show makes of it, so a failure leaves the archive as it was.
// A symbolic link is never written through.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/failure.h"
#include "dat_archive.h"
#include "dat_commands.h"
#include "dat_files.h"
#include "data/object_file.h"
#include "data/show_assets.h"
#include "show/data_check.h"
#include "writers/archive_writer.h"

namespace {

// Every entry's bytes, the one replaced taking `data`.
bool members_of(DatArchive* archive, const DatEntry& replaced, const std::vector<uint8_t>& data,
                std::vector<ArchiveMember>* members)
{
    for (const DatEntry& entry : archive->entries) {
        if (entry.outside) {
            dat_error("%s: entry %d \"%s\": offset %u lies past the archive's data; the archive cannot be written "
                      "anew as it is",
                      archive->path.c_str(), entry.index, printable_name(entry.name).c_str(), entry.offset);
            return false;
        }
        ArchiveMember member;
        member.name = entry.name;
        if (entry.index == replaced.index)
            member.data = data;
        else if (!read_dat_entry(archive, entry, &member.data))
            return false;
        members->push_back(std::move(member));
    }
    return true;
}

// Writes `bytes` to a new file beside `path`, made exclusively for them
// (mkstemp), with `mode`. Its name in *temporary; false with a message.
bool write_beside(const std::string& path, const std::vector<uint8_t>& bytes, mode_t mode, std::string* temporary)
{
    *temporary = path + ".XXXXXX";
    int fd = mkstemp(temporary->data());
    if (fd < 0) {
        dat_error("%s: cannot create a file beside it: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            dat_error("%s: cannot write: %s", temporary->c_str(), std::strerror(errno));
            close(fd);
            unlink(temporary->c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (fchmod(fd, mode) != 0 || fsync(fd) != 0 || close(fd) != 0) {
        dat_error("%s: cannot write: %s", temporary->c_str(), std::strerror(errno));
        unlink(temporary->c_str());
        return false;
    }
    return true;
}

// The entry whose check covers `name` in the new archive: its own when the
// show reads it, the object's when it is one of the object's textures,
// none otherwise.
const ShowAsset* covering_check(const std::string& archive_path, const std::string& name)
{
    if (const ShowAsset* show = find_show_asset(name))
        return show;
    std::vector<std::string> textures;
    read_object_texture_names(archive_path.c_str(), object_file_asset.name, &textures);
    clear_load_failure();
    for (const std::string& texture : textures) {
        if (fold_archive_name(texture) == fold_archive_name(name))
            return find_show_asset(object_file_asset.name);
    }
    return nullptr;
}

// The check's message about the new archive, told of the archive itself.
std::string about_archive(std::string text, const std::string& temporary, const std::string& path)
{
    for (size_t at = text.find(temporary); at != std::string::npos; at = text.find(temporary, at + path.size()))
        text.replace(at, temporary.size(), path);
    return text;
}

}  // namespace

int run_replace(const Arguments& args)
{
    if (args.size() != 3)
        return usage_error("replace", "expects an ARCHIVE, the NAME of one of its entries and a FILE");
    const std::string& path = args[0];
    const std::string& name = args[1];
    const std::string& file = args[2];
    struct stat link {};
    if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        dat_error("%s: is a symbolic link; replace writes the archive anew in its place, which would leave the "
                  "file it points to as it was: name that file instead",
                  path.c_str());
        return 1;
    }
    DatArchive archive;
    if (!open_dat_archive(path, &archive))
        return 1;
    const DatEntry* found = find_dat_entry(archive, name);
    if (!found) {
        dat_error("%s: \"%s\": not in the archive; replace swaps an entry the archive holds (create builds an "
                  "archive of new ones)",
                  path.c_str(), printable_name(name).c_str());
        close_dat_archive(&archive);
        return 1;
    }
    std::vector<uint8_t> data;
    std::vector<ArchiveMember> members;
    bool ok = read_member_file(file, &data) && members_of(&archive, *found, data, &members);
    std::string entry_name = found->name;
    close_dat_archive(&archive);
    if (!ok)
        return 1;
    warn_of_subset(file, data);

    std::vector<uint8_t> bytes;
    std::string error;
    if (!encode_archive(members, &bytes, &error)) {
        dat_error("%s: not changed: %s", path.c_str(), error.c_str());
        return 1;
    }
    std::string temporary;
    if (!write_beside(path, bytes, link.st_mode & 07777, &temporary))
        return 1;
    if (const ShowAsset* check = covering_check(temporary, entry_name)) {
        std::string summary;
        if (!check_show_entry(temporary, *check, &summary, &error)) {
            unlink(temporary.c_str());
            dat_error("%s: not changed: %s would not pass the show's check: %s", path.c_str(), file.c_str(),
                      about_archive(error, temporary, path).c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        dat_error("%s: cannot rename the new archive into place: %s", path.c_str(), std::strerror(errno));
        unlink(temporary.c_str());
        return 1;
    }
    std::printf("%s: \"%s\" replaced by %s (%zu bytes)\n", path.c_str(), entry_name.c_str(), file.c_str(),
                data.size());
    return 0;
}
