#include "platform/file_bytes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

bool read_file_bytes(const std::string& path, std::vector<uint8_t>* bytes, std::string* error)
{
    bytes->clear();
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        *error = std::strerror(errno);
        return false;
    }
    uint8_t buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes->insert(bytes->end(), buffer, buffer + n);
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        *error = "read error";
        return false;
    }
    return true;
}
