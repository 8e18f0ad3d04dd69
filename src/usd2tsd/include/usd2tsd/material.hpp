#pragma once

// UsdShade materials become render materials and textures: a diffuse colour
// and a diffuse texture from the surface shader's inputs or from the MDL
// module it names. Physics material attributes are kept for the colliders.

#include "tarquen_scene_descriptor/visual/texture.hpp"
#include "usd2tsd/graph.hpp"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace usd2tsd::material {

void build_materials(std::vector<tarquen_usd_scene::UsdMaterial> materials, graph::SceneGraph& graph);
std::pair<std::string, tarquen_scene_descriptor::visual::Texture> build_file_texture(const std::string& name,
                                                                                    const std::filesystem::path& path);

}  // namespace usd2tsd::material
