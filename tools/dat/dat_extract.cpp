// extract ARCHIVE [NAME...] [-C DIR] [--force]: entries as files in DIR
// (made, with its parents, when it does not exist), and nowhere else. An
// existing file is never replaced, nor a hidden file (a name starting with
// a dot, such as .profile) written, unless --force. Entries that share one
// span of the archive are written once: the others become hard links to
// that file (copies where the file system has none), so that a directory
// of 65,535 names on one picture writes the picture once. What the whole
// extraction writes is weighed against the run's budget before anything is
// written, and the first write that fails stops it, leaving nothing of
// that entry behind.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "dat_archive.h"
#include "dat_budget.h"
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

// How writing one entry ended: its bytes written, made a link to a file
// that holds them, refused for that entry alone (the run goes on), or
// failed so that the run stops (a full disk, a file-size limit, the
// budget).
enum class Written { ok, linked, refused, stop };

// The temporary file in DIR is moved to DIR/name; "exists" refuses the
// entry, anything else stops the run. The temporary is gone either way.
Written move_or_refuse(const std::string& temporary, const std::string& target, bool replace)
{
    if (move_into_place(temporary, target, replace))
        return Written::ok;
    int error = errno;
    unlink(temporary.c_str());
    if (error == EEXIST) {
        dat_error("%s: exists; not replaced (--force replaces it)", target.c_str());
        return Written::refused;
    }
    dat_error("%s: cannot write: %s; extraction stopped", target.c_str(), std::strerror(error));
    return Written::stop;
}

// Copies the span's bytes from the archive to `fd`, a piece at a time.
// False with errno's reason in *reason.
bool copy_span(DatArchive* archive, const DatEntry& entry, int fd, std::string* reason)
{
    static uint8_t buffer[1 << 20];
    if (fseeko(archive->file, entry.offset, SEEK_SET) != 0) {
        *reason = std::string("cannot read the archive: ") + std::strerror(errno);
        return false;
    }
    uint64_t left = entry.length;
    while (left > 0) {
        size_t want = static_cast<size_t>(std::min<uint64_t>(left, sizeof buffer));
        if (std::fread(buffer, 1, want, archive->file) != want) {
            *reason = "cannot read " + std::to_string(entry.length) + " bytes at offset " +
                      std::to_string(entry.offset) + " of " + archive->path;
            return false;
        }
        size_t done = 0;
        while (done < want) {
            ssize_t n = write(fd, buffer + done, want - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                *reason = n < 0 ? std::strerror(errno) : "nothing was written";
                return false;
            }
            done += static_cast<size_t>(n);
        }
        left -= want;
    }
    return true;
}

// Writes the entry's bytes to DIR/name through a temporary file in DIR that
// is moved into place, charged to the run's budget first. A write that
// fails stops the run, and leaves nothing of the entry behind.
Written write_inside(DatArchive* archive, const DatEntry& entry, const std::string& dir, bool replace)
{
    std::string target = dir + "/" + entry.name;
    if (!charge_bytes(static_cast<int64_t>(entry.length), "writing " + target))
        return Written::stop;
    std::string temporary = dir + "/.brovanel-dat-XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) {
        dat_error("%s: cannot write: %s; extraction stopped", target.c_str(), std::strerror(errno));
        return Written::stop;
    }
    std::string reason;
    bool copied = copy_span(archive, entry, fd, &reason);
    // mkstemp makes the file 0600; an extracted asset is an ordinary file.
    mode_t mask = umask(0);
    umask(mask);
    if (copied)
        fchmod(fd, 0666 & ~mask);
    if (close(fd) != 0 && copied) {
        copied = false;
        reason = std::strerror(errno);
    }
    if (!copied) {
        unlink(temporary.c_str());
        dat_error("%s: cannot write: %s; extraction stopped", target.c_str(), reason.c_str());
        return Written::stop;
    }
    return move_or_refuse(temporary, target, replace);
}

// The file system gives no second name to a file (FAT), or no more of them
// (ext4 gives a file 65,000 names, btrfs some hundreds in one folder).
bool no_hard_links(int error)
{
    return error == EPERM || error == EMLINK || error == EOPNOTSUPP || error == ENOSYS || error == EXDEV;
}

// DIR/name as a further name of `written`, the file an earlier entry of the
// same span was written to: its bytes are not written again. Where the file
// system gives that file no more names, the bytes are written after all
// (and the next entries of the span become names of this copy).
Written link_inside(DatArchive* archive, const DatEntry& entry, const std::string& dir, const std::string& written,
                    bool replace)
{
    std::string target = dir + "/" + entry.name;
    if (!replace) {
        // link() never replaces: an existing name fails with EEXIST.
        if (link(written.c_str(), target.c_str()) == 0)
            return Written::linked;
        if (errno == EEXIST) {
            dat_error("%s: exists; not replaced (--force replaces it)", target.c_str());
            return Written::refused;
        }
    } else {
        // A fresh name beside it, then renamed over whatever is there.
        std::string temporary = dir + "/.brovanel-dat-XXXXXX";
        int fd = mkstemp(temporary.data());
        if (fd >= 0) {
            close(fd);
            unlink(temporary.c_str());
            if (link(written.c_str(), temporary.c_str()) == 0) {
                Written moved = move_or_refuse(temporary, target, true);
                return moved == Written::ok ? Written::linked : moved;
            }
        }
    }
    if (no_hard_links(errno))
        return write_inside(archive, entry, dir, replace);
    dat_error("%s: cannot write: %s; extraction stopped", target.c_str(), std::strerror(errno));
    return Written::stop;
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

// Why the entry is not written, said on stderr; false when it is to be.
bool refused(const DatArchive& archive, const DatEntry& entry, const std::string& dir, bool force)
{
    std::string reason = unsafe_name_reason(entry.name);
    if (!reason.empty()) {
        dat_error("%s: entry %d \"%s\": refused: the name has %s", archive.path.c_str(), entry.index,
                  printable_name(entry.name).c_str(), reason.c_str());
        return true;
    }
    std::string target = dir + "/" + entry.name;
    if (entry.name[0] == '.' && !force) {
        dat_error("%s: entry %d: not written: the name starts with a dot (a hidden file such as .profile; "
                  "--force writes it)",
                  target.c_str(), entry.index);
        return true;
    }
    struct stat existing;
    if (!force && lstat(target.c_str(), &existing) == 0) {
        dat_error("%s: exists; not replaced (--force replaces it)", target.c_str());
        return true;
    }
    if (entry.outside) {
        dat_error("%s: entry %d \"%s\": offset %u lies past the archive's data", archive.path.c_str(), entry.index,
                  entry.name.c_str(), entry.offset);
        return true;
    }
    return false;
}

// The bytes the entries' spans hold, each span counted once.
int64_t bytes_to_write(const std::vector<const DatEntry*>& entries)
{
    std::set<uint32_t> offsets;
    int64_t total = 0;
    for (const DatEntry* entry : entries) {
        if (offsets.insert(entry->offset).second)
            total += static_cast<int64_t>(entry->length);
    }
    return total;
}

// Writes the entries: each span once, further entries of a span as links
// to the file it was last written to. Stops at the first write that fails.
// False when an entry was refused or the run stopped.
bool write_entries(DatArchive* archive, const std::vector<const DatEntry*>& entries, const std::string& dir,
                   bool force)
{
    std::map<uint32_t, std::string> written;  // a span's offset: the file that holds its bytes
    bool ok = true;
    for (const DatEntry* entry : entries) {
        auto earlier = written.find(entry->offset);
        Written result = earlier != written.end() ? link_inside(archive, *entry, dir, earlier->second, force)
                                                  : write_inside(archive, *entry, dir, force);
        if (result == Written::stop)
            return false;
        if (result == Written::refused) {
            ok = false;
            continue;
        }
        if (result == Written::ok)
            written[entry->offset] = dir + "/" + entry->name;
        std::printf("%s\n", entry->name.c_str());
    }
    return ok;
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

    // Every entry to write is known, and refusals said, before anything is
    // written; so is what the whole extraction writes.
    bool ok = true;
    std::vector<const DatEntry*> entries;
    std::set<int> chosen;
    if (names.empty()) {
        for (const DatEntry& entry : archive.entries) {
            if (entry.shadowed_by >= 0) {
                dat_error("%s: entry %d \"%s\": skipped: entry %d of the same name is the one loaded",
                          archive.path.c_str(), entry.index, printable_name(entry.name).c_str(), entry.shadowed_by);
                continue;
            }
            if (refused(archive, entry, dir, force))
                ok = false;
            else
                entries.push_back(&entry);
        }
    }
    for (const std::string& name : names) {
        const DatEntry* found = find_dat_entry(archive, name);
        if (!found) {
            dat_error("%s: \"%s\": not in the archive", archive.path.c_str(), printable_name(name).c_str());
            ok = false;
            continue;
        }
        // A name given twice (in any case) is one file.
        if (!chosen.insert(found->index).second)
            continue;
        if (refused(archive, *found, dir, force))
            ok = false;
        else
            entries.push_back(found);
    }
    // Each write is charged as it comes (a link costs nothing), so the
    // whole is only weighed here.
    int64_t total = bytes_to_write(entries);
    if (!bytes_would_fit(total, "extracting " + std::to_string(entries.size()) + " entries of " + archive.path)) {
        close_dat_archive(&archive);
        return budget_exit_status;
    }
    ok = write_entries(&archive, entries, dir, force) && ok;
    if (budget_stopped()) {
        close_dat_archive(&archive);
        return budget_exit_status;
    }
    close_dat_archive(&archive);
    return ok ? 0 : 1;
}
