// The scenes' names, as --start, --list-scenes and the logs give them.
#include "show/sequence.h"

namespace {

// Only `a` is folded, so `b` must already be lower case. Both strings have to end together:
// "TUNNEL" matches "tunnel", "tun" does not.
bool same_folded(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (x != b[i])
            return false;
    }
    return i == a.size() && b[i] == '\0';
}

}  // namespace

const char* const show_scene_names[show_scene_count] = {
    "title", "gallery", "tunnel", "rotating-texture", "glyph-tunnel", "object", "window", "closing",
};

std::string find_show_scene(const std::string& text)
{
    // Positions count from 1, so "3" gives "tunnel"; "0", "03" and "9" match nothing.
    for (int i = 0; i < show_scene_count; ++i) {
        if (same_folded(text, show_scene_names[i]) || text == std::to_string(i + 1))
            return show_scene_names[i];
    }
    return "";
}
