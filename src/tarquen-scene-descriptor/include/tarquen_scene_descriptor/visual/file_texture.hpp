#pragma once

// The texture a loader makes for an image file a material names.

#include "tarquen_scene_descriptor/visual/texture.hpp"

#include <filesystem>
#include <string>
#include <utility>

namespace tarquen_scene_descriptor::visual {

/// A 2D sRGB texture read from `file`, uncompressed, named `name`.
inline Texture file_texture(std::string name, std::filesystem::path file, bool gen_mipmaps) {
    Texture texture;
    texture.name = std::move(name);
    texture.source.value = TextureSource::File{std::move(file)};
    texture.gen_mipmaps = gen_mipmaps;
    return texture;
}

}  // namespace tarquen_scene_descriptor::visual
