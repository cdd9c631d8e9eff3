// extract ARCHIVE [NAME...] [-C DIR]: entries as files in DIR, and nowhere
// else.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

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

// Writes the bytes to DIR/name through a temporary file in DIR that is
// renamed over the name: an existing link there is replaced, never
// written through.
bool write_inside(const std::string& dir, const std::string& name, const std::vector<uint8_t>& bytes)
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
    if (close(fd) != 0 || std::rename(temporary.c_str(), (dir + "/" + name).c_str()) != 0) {
        dat_error("%s/%s: cannot write: %s", dir.c_str(), name.c_str(), std::strerror(errno));
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool extract_entry(DatArchive* archive, const DatEntry& entry, const std::string& dir)
{
    std::string reason = unsafe_name_reason(entry.name);
    if (!reason.empty()) {
        dat_error("%s: entry %d \"%s\": refused: the name has %s", archive->path.c_str(), entry.index,
                  printable_name(entry.name).c_str(), reason.c_str());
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
    if (!write_inside(dir, entry.name, bytes))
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
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-C") {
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
    struct stat info {};
    if (stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        dat_error("%s: not a folder", dir.c_str());
        return 1;
    }
    DatArchive archive;
    if (!open_dat_archive(archive_path, &archive))
        return 1;

    bool ok = true;
    if (names.empty()) {
        for (const DatEntry& entry : archive.entries) {
            if (entry.shadowed_by >= 0) {
                dat_error("%s: entry %d \"%s\": skipped: entry %d of the same name is the one loaded",
                          archive.path.c_str(), entry.index, printable_name(entry.name).c_str(), entry.shadowed_by);
                continue;
            }
            ok = extract_entry(&archive, entry, dir) && ok;
        }
    }
    for (const std::string& name : names) {
        const DatEntry* found = find_dat_entry(archive, name);
        if (!found) {
            dat_error("%s: \"%s\": not in the archive", archive.path.c_str(), printable_name(name).c_str());
            ok = false;
            continue;
        }
        ok = extract_entry(&archive, *found, dir) && ok;
    }
    close_dat_archive(&archive);
    return ok ? 0 : 1;
}
