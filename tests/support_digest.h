// Reading digest files (--digest) and the golden show on their own terms,
// for the tests that compare runs.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace support_digest {

struct FrameLine {
    uint64_t frame = 0;
    uint64_t ms = 0;
    std::string scene;
    std::string hash;
};

struct DigestFile {
    bool read = false;
    std::vector<FrameLine> frames;            // in file order
    std::map<std::string, std::string> ends;  // "size", "frames", "show", "audio" -> the rest of the line
    std::string bad_line;                     // first line that is neither
};

inline DigestFile read_digest(const std::string& path)
{
    DigestFile out;
    std::ifstream in(path);
    if (!in)
        return out;
    out.read = true;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        if (line[0] >= '0' && line[0] <= '9') {
            FrameLine f;
            if (!(fields >> f.frame >> f.ms >> f.scene >> f.hash) || f.hash.size() != 16) {
                if (out.bad_line.empty())
                    out.bad_line = line;
                continue;
            }
            out.frames.push_back(f);
            continue;
        }
        std::string key, rest;
        fields >> key;
        std::getline(fields, rest);
        size_t start = rest.find_first_not_of(' ');
        out.ends[key] = start == std::string::npos ? "" : rest.substr(start);
    }
    return out;
}

}  // namespace support_digest
