#pragma once

// Turns the descriptor materials of a loaded scene into renderer materials:
// the standard material, or the extended one when a detail normal map is
// usable, boxed either way.

#include <render_toolkit/io/texture/loaded_textures.hpp>
#include <render_toolkit/shader/boxed_material.hpp>

#include <tarquen_scene_descriptor/visual/material.hpp>

#include <map>
#include <memory>
#include <string>
#include <utility>

namespace render_toolkit::io::material {

/// Texture name to its image and the type of the texture that made it (the
/// `images` of `LoadedTextures`).
using TextureTable = std::map<std::string, std::pair<texture::ImageHandle, texture::TextureType>>;

/// Texture name to the linear reading of a file texture read as data (the
/// `data_images` of `LoadedTextures`).
using DataTextureTable = std::map<std::string, texture::ImageHandle>;

/// How `materials` read each texture they name, by the slots `create_material`
/// fills: base colour and emission are colour; normal,
/// occlusion-roughness-metallic and detail normal maps are data.
std::map<std::string, texture::TextureReads> texture_reads(const std::map<std::string, tarquen_scene_descriptor::visual::Material>& materials);

/// Never fails: a texture name that is missing or not 2-D is logged and
/// leaves its slot empty. The data slots take a texture's reading of
/// `data_textures` when it has one.
std::unique_ptr<shader::CommonMaterial> create_material(const tarquen_scene_descriptor::visual::Material& material,
                                                        const TextureTable& textures, const DataTextureTable& data_textures = {});

/// An sRGB-encoded colour as linear RGBA, the form material colours take;
/// alpha is not encoded.
Eigen::Vector4f linear_rgba_from_srgb(const tarquen_scene_descriptor::visual::Color& color);

/// One material per entry, keyed by the same names.
std::map<std::string, std::unique_ptr<shader::CommonMaterial>> create_materials(
    const std::map<std::string, tarquen_scene_descriptor::visual::Material>& materials, const TextureTable& textures,
    const DataTextureTable& data_textures = {});

}  // namespace render_toolkit::io::material
