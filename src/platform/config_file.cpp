/*
 * Locates, reads and replaces one small text file under the user's configuration folder. Reading
 * treats an absent file as empty text and success, and caps the size of any other. Writing makes
 * the folders, fills a temporary file and renames it over the target, so a failed write leaves the
 * old text in place.
 */
#include "platform/config_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/file_bytes.h"

namespace {

constexpr uint64_t max_config_bytes = 64 * 1024;

// Makes every missing folder of `folder` (as mkdir -p), private to the user.
bool make_folders(const std::string& folder, std::string* error)
{
    // Parents come before children, and starting at 1 skips the root slash: "/a/b" tries "/a",
    // then the whole string once find gives npos.
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        std::string part = folder.substr(0, slash);
        if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            *error = part + ": " + std::strerror(errno);
            return false;
        }
        if (slash == std::string::npos)
            return true;
    }
}

}  // namespace

std::string config_file_path()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/')
        return std::string(xdg) + "/brovanel/brovanel.conf";
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0')
        return std::string(home) + "/.config/brovanel/brovanel.conf";
    return "";
}

bool read_config_file(const std::string& path, std::string* text, bool* exists, std::string* error)
{
    text->clear();
    struct stat info;
    // Only ENOENT counts as absent; after another stat failure the read below still runs, with
    // *exists true.
    if (stat(path.c_str(), &info) != 0 && errno == ENOENT) {
        *exists = false;
        return true;
    }
    *exists = true;
    std::vector<uint8_t> bytes;
    if (!read_file_bytes(path, max_config_bytes, &bytes, error))
        return false;
    text->assign(bytes.begin(), bytes.end());
    return true;
}

bool write_config_file(const std::string& path, const std::string& text, std::string* error)
{
    size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !make_folders(path.substr(0, slash), error))
        return false;
    std::string temp = path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "w");
    if (!f) {
        *error = temp + ": " + std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose stands first so that the file is closed even after a short write; buffered bytes may
    // also fail only here.
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        *error = path + ": " + std::strerror(errno);
        std::remove(temp.c_str());
        return false;
    }
    return true;
}
