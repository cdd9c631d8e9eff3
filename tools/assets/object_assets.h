// The object scene's assets of the default pack: "Vorn.GIF" (its
// background and palette), the textures and "Vorn.Y3D".
#pragma once

#include <vector>

#include "data/show_assets.h"
#include "writers/archive_writer.h"

// The members, in archive order; with `made`, also what each of them is
// (format, size, whether a texture the object names), for the pack's check.
std::vector<ArchiveMember> make_object_assets(std::vector<PackedAsset>* made = nullptr);
