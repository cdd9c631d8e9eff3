// Placeholder until the object and its textures are generated.
#include "assets/object_assets.h"

std::vector<ArchiveMember> make_object_assets()
{
    return {};
}
