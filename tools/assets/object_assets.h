// The object scene's assets of the default pack: "Vorn.GIF" (its
// background and palette), the textures and "Vorn.Y3D".
#pragma once

#include <vector>

#include "writers/archive_writer.h"

std::vector<ArchiveMember> make_object_assets();
