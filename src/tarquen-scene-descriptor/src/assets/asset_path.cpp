/*
 * Renders an asset's location as text and derives locations that point inside the same file or
 * memory item.
 */
#include "tarquen_scene_descriptor/assets/mesh_asset.hpp"

#include <utility>

namespace tarquen_scene_descriptor::assets {

std::string AssetPath::display() const {
    std::string text = std::holds_alternative<Memory>(location)
                           ? "memory:" + std::get<Memory>(location).name
                           : std::get<std::filesystem::path>(location).string();
    // A path `arm.glb` with in-file path `Mesh0` gives `arm.glb#Mesh0`.
    if (in_file_path) text += "#" + *in_file_path;
    return text;
}

AssetPath AssetPath::with_in_file_path(std::string in_file) const { return {location, std::move(in_file)}; }

}  // namespace tarquen_scene_descriptor::assets
