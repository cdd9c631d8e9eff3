// The picture generators of the default pack, one file per scene. Each
// adds its scene's pictures to `out`; false with a reason on failure
// (a font that cannot be read).
#pragma once

#include <string>
#include <vector>

#include "assets/canvas.h"

bool make_title_pictures(std::vector<PackPicture>* out, std::string* error);
bool make_gallery_pictures(std::vector<PackPicture>* out, std::string* error);
bool make_glyph_pictures(std::vector<PackPicture>* out, std::string* error);
bool make_tunnel_pictures(std::vector<PackPicture>* out, std::string* error);
bool make_rotex_pictures(std::vector<PackPicture>* out, std::string* error);
bool make_window_pictures(std::vector<PackPicture>* out, std::string* error);
bool make_closing_pictures(std::vector<PackPicture>* out, std::string* error);
