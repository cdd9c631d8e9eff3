// extract ARCHIVE [NAME...] [-C DIR] [--force]: entries as files in DIR
// (made, with its parents, when it does not exist), and nowhere else. An
// existing file is never replaced, nor a hidden file (a name starting with
// a dot, such as .profile) written, unless --force.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "dat_archive.h"
#include "dat_commands.h"

namespace {

// Why an entry name cannot be a file name inside DIR, or "" when it can:
// only a plain name of printable ASCII stays in the folder on every system.
std::string unsafe_name_reason(const std::string& name)
{
    if (name.empty())
        return "an empty name";
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\')
            return "a path separator";
        if (byte < 0x20 || byte > 0x7E)
            return "a byte that is not printable ASCII";
    }
    if (name.find("..") != std::string::npos || name == ".")
        return "a \".\" or \"..\" part";
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
        return "a drive letter";
    return "";
}

// Gives the temporary file its name. With replace, over whatever is there
// (a link there is replaced, never written through); without, only when
// nothing of that name exists, which the system checks as it renames.
bool move_into_place(const std::string& temporary, const std::string& target, bool replace)
{
    if (replace)
        return std::rename(temporary.c_str(), target.c_str()) == 0;
    if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without that rename: a hard link fails on an existing
    // name just as well.
    if (link(temporary.c_str(), target.c_str()) != 0)
        return false;
    unlink(temporary.c_str());
    return true;
}

// Writes the bytes to DIR/name through a temporary file in DIR that is
// moved into place.
bool write_inside(const std::string& dir, const std::string& name, const std::vector<uint8_t>& bytes, bool replace)
{
    std::string temporary = dir + "/.brovanel-dat-XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) {
        dat_error("%s: cannot create a file: %s", dir.c_str(), std::strerror(errno));
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            dat_error("%s: cannot write: %s", temporary.c_str(), std::strerror(errno));
            close(fd);
            unlink(temporary.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // mkstemp makes the file 0600; an extracted asset is an ordinary file.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    std::string target = dir + "/" + name;
    if (close(fd) != 0 || !move_into_place(temporary, target, replace)) {
        if (errno == EEXIST)
            dat_error("%s: exists; not replaced (--force replaces it)", target.c_str());
        else
            dat_error("%s: cannot write: %s", target.c_str(), std::strerror(errno));
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

// DIR, made with its parents when it does not exist; false with a message
// when it cannot be made or is something else.
bool folder_ready(const std::string& dir)
{
    struct stat info {};
    if (stat(dir.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return true;
        dat_error("%s: not a folder", dir.c_str());
        return false;
    }
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) {
        dat_error("%s: cannot make the folder: %s", dir.c_str(), error.message().c_str());
        return false;
    }
    return true;
}

bool extract_entry(DatArchive* archive, const DatEntry& entry, const std::string& dir, bool force)
{
    std::string reason = unsafe_name_reason(entry.name);
    if (!reason.empty()) {
        dat_error("%s: entry %d \"%s\": refused: the name has %s", archive->path.c_str(), entry.index,
                  printable_name(entry.name).c_str(), reason.c_str());
        return false;
    }
    std::string target = dir + "/" + entry.name;
    if (entry.name[0] == '.' && !force) {
        dat_error("%s: entry %d: not written: the name starts with a dot (a hidden file such as .profile; "
                  "--force writes it)",
                  target.c_str(), entry.index);
        return false;
    }
    struct stat existing;
    if (!force && lstat(target.c_str(), &existing) == 0) {
        dat_error("%s: exists; not replaced (--force replaces it)", target.c_str());
        return false;
    }
    if (entry.outside) {
        dat_error("%s: entry %d \"%s\": offset %u lies past the archive's data", archive->path.c_str(), entry.index,
                  entry.name.c_str(), entry.offset);
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!read_dat_entry(archive, entry, &bytes))
        return false;
    if (!write_inside(dir, entry.name, bytes, force))
        return false;
    std::printf("%s\n", entry.name.c_str());
    return true;
}

}  // namespace

int run_extract(const Arguments& args)
{
    std::string dir = ".";
    std::vector<std::string> names;
    std::string archive_path;
    bool force = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--force") {
            force = true;
        } else if (args[i] == "-C") {
            if (i + 1 == args.size())
                return usage_error("extract", "-C needs a folder");
            dir = args[++i];
        } else if (archive_path.empty()) {
            archive_path = args[i];
        } else {
            names.push_back(args[i]);
        }
    }
    if (archive_path.empty())
        return usage_error("extract", "expects an ARCHIVE");
    // The archive first: a folder is made only for an archive that opens.
    DatArchive archive;
    if (!open_dat_archive(archive_path, &archive))
        return 1;
    if (!folder_ready(dir)) {
        close_dat_archive(&archive);
        return 1;
    }

    bool ok = true;
    if (names.empty()) {
        for (const DatEntry& entry : archive.entries) {
            if (entry.shadowed_by >= 0) {
                dat_error("%s: entry %d \"%s\": skipped: entry %d of the same name is the one loaded",
                          archive.path.c_str(), entry.index, printable_name(entry.name).c_str(), entry.shadowed_by);
                continue;
            }
            ok = extract_entry(&archive, entry, dir, force) && ok;
        }
    }
    for (const std::string& name : names) {
        const DatEntry* found = find_dat_entry(archive, name);
        if (!found) {
            dat_error("%s: \"%s\": not in the archive", archive.path.c_str(), printable_name(name).c_str());
            ok = false;
            continue;
        }
        ok = extract_entry(&archive, *found, dir, force) && ok;
    }
    close_dat_archive(&archive);
    return ok ? 0 : 1;
}
