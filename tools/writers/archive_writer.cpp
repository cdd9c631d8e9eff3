// Asset archives: the members' data in order, then the directory with
// entry 0 directly before the 16-bit count and each later entry 21 bytes
// further towards the start, then the count.
#include "writers/archive_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace {

constexpr size_t name_field_size = 13;
constexpr size_t entry_size = 21;

bool fail(std::string* error, const std::string& what)
{
    if (error)
        *error = what;
    return false;
}


// 1..13 printable ASCII bytes: the field has room for 13, the lookup
// compares bytes, and a zero byte would end the name early.
bool check_name(const std::string& name, std::string* error)
{
    if (name.empty())
        return fail(error, "an entry name is empty");
    if (name.size() > name_field_size)
        return fail(error, "entry name \"" + name + "\" is longer than 13 bytes");
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7E)
            return fail(error, "entry name \"" + name + "\" is not printable ASCII");
    }
    return true;
}

void put_32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

bool encode_archive(const std::vector<ArchiveMember>& members, std::vector<uint8_t>* out, std::string* error)
{
    out->clear();
    if (members.size() > 65535)
        return fail(error, "too many entries (" + std::to_string(members.size()) + ", at most 65535)");
    std::unordered_map<std::string, size_t> first_of_name;
    for (size_t i = 0; i < members.size(); ++i) {
        if (!check_name(members[i].name, error))
            return false;
        auto first = first_of_name.emplace(fold_archive_name(members[i].name), i);
        if (!first.second)
            return fail(error, "entry name \"" + members[i].name + "\" is already used by \"" +
                                   members[first.first->second].name + "\" (names match without regard to case)");
    }

    std::vector<uint32_t> offsets;
    for (const ArchiveMember& member : members) {
        // Offsets are 32-bit: the data area must end below 4 GiB.
        if (out->size() + member.data.size() > 0xFFFFFFFFu) {
            out->clear();
            return fail(error, "the archive's data would pass 4 GiB at \"" + member.name + "\"");
        }
        offsets.push_back(static_cast<uint32_t>(out->size()));
        out->insert(out->end(), member.data.begin(), member.data.end());
    }
    // Highest index first: it lies furthest from the end of the file.
    for (size_t i = members.size(); i-- > 0;) {
        uint8_t name[name_field_size] = {};
        std::memcpy(name, members[i].name.data(), members[i].name.size());
        out->insert(out->end(), name, name + name_field_size);
        put_32(*out, static_cast<uint32_t>(members[i].data.size()));  // the field the lookup skips
        put_32(*out, offsets[i]);
    }
    out->push_back(static_cast<uint8_t>(members.size() & 0xFF));
    out->push_back(static_cast<uint8_t>(members.size() >> 8));
    static_assert(entry_size == name_field_size + 8);
    return true;
}

bool write_archive(const std::string& path, const std::vector<ArchiveMember>& members, std::string* error)
{
    std::vector<uint8_t> bytes;
    if (!encode_archive(members, &bytes, error))
        return false;

    // Written beside the target and renamed over it once complete.
    std::string temporary = path + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0)
        return fail(error, path + ": cannot create a temporary file: " + std::strerror(errno));
    FILE* file = fdopen(fd, "wb");
    if (!file) {
        int saved = errno;
        close(fd);
        unlink(temporary.c_str());
        return fail(error, path + ": " + std::strerror(saved));
    }
    errno = 0;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    written = std::fflush(file) == 0 && written;
    int saved = errno;
    written = std::fclose(file) == 0 && written;
    if (!written) {
        if (saved == 0)
            saved = errno != 0 ? errno : EIO;
        unlink(temporary.c_str());
        return fail(error, path + ": cannot write: " + std::strerror(saved));
    }
    // mkstemp makes the file 0600; an archive is an ordinary file.
    mode_t mask = umask(0);
    umask(mask);
    chmod(temporary.c_str(), 0666 & ~mask);
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        saved = errno;
        unlink(temporary.c_str());
        return fail(error, path + ": cannot rename the finished archive into place: " + std::strerror(saved));
    }
    return true;
}

std::string fold_archive_name(const std::string& name)
{
    std::string result = name;
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}
