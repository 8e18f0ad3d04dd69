/*
 * Turns scene-description materials into the renderer's boxed materials. texture_reads tells from
 * the same descriptions which textures are sampled as colour and which as data; create_material
 * then looks names up in the texture tables, fills a StandardMaterial, clamps it and boxes it,
 * with a Pbr extension when a detail normal map was found. A texture that can't be used costs the
 * material that one slot, with a warning, and never stops its creation. texture_reads and
 * create_material must agree on how a role is classified, which is why both go through is_data.
 */
#include <render_toolkit/io/material.hpp>

#include <render_toolkit/shader/pbr.hpp>

#include <vorrik_log/log.hpp>
#include <vorrik_utils/format.hpp>

#include <cmath>
#include <optional>
#include <string_view>

namespace render_toolkit::io::material {
namespace {

namespace visual = tarquen_scene_descriptor::visual;
using render_platform::render::StandardMaterial;

constexpr std::string_view kLogTarget = "render_toolkit::io::material";

// The piecewise sRGB decoding curve: a straight segment up to 0.04045 and a power curve above it,
// so 0.5 becomes about 0.214. The input is not clamped.
float linear_from_srgb(float encoded) {
    return encoded <= 0.04045f ? encoded / 12.92f : std::pow((encoded + 0.055f) / 1.055f, 2.4f);
}

/// An sRGB-encoded colour as linear RGBA; alpha is not encoded.
Eigen::Vector4f linear_from_srgb(const visual::Color& color) {
    const auto& c = color.rgba;
    return {linear_from_srgb(c[0]), linear_from_srgb(c[1]), linear_from_srgb(c[2]), c[3]};
}

// Gives no handle in three cases: no name, which is normal and silent, a name missing from the
// table, and a texture that isn't 2-D. The last two are logged, because the scene asked for
// something it will not get.
std::optional<texture::ImageHandle> usable_texture(const std::optional<std::string>& name, const TextureTable& textures) {
    if (!name) return std::nullopt;
    const auto found = textures.find(*name);
    if (found == textures.end()) {
        vorrik_log::warn(kLogTarget, "Texture {} not found", vorrik_utils::format::quoted(*name));
        return std::nullopt;
    }
    if (found->second.second != texture::TextureType::D2) {
        vorrik_log::warn(kLogTarget, "Texture {} is not a 2-D image: the standard material does not support cube-map or skybox images",
                         vorrik_utils::format::quoted(*name));
        return std::nullopt;
    }
    return found->second.first;
}

/// A data slot's texture: its linear reading when it has one.
std::optional<texture::ImageHandle> usable_data_texture(const std::optional<std::string>& name, const TextureTable& textures,
                                                        const DataTextureTable& data_textures) {
    if (name) {
        // A hit here returns at once, without the 2-D check of usable_texture. A name with no
        // linear reading falls through to the ordinary table and its warnings.
        if (const auto linear = data_textures.find(*name); linear != data_textures.end()) return linear->second;
    }
    return usable_texture(name, textures);
}

// Roles whose texels are numbers rather than colours, so sRGB decoding would distort them. A new
// data role has to be added here to reach the linear table and to be counted as data in
// texture_reads.
bool is_data(visual::MaterialRole role) {
    return role == visual::MaterialRole::Normal || role == visual::MaterialRole::Orm || role == visual::MaterialRole::DetailNormal;
}

// Builds the matrix that takes (u, v, 1) to the sampled coordinate. Repeat counts only when
// tex_uniform is set and is 1 otherwise; translation applies either way.
Eigen::Matrix<float, 2, 3> uv_transform_of(const visual::Material& material) {
    const float rx = material.tex_uniform ? material.tex_repeat[0] : 1.0f;
    const float ry = material.tex_uniform ? material.tex_repeat[1] : 1.0f;
    const float tx = material.tex_translation[0];
    const float ty = material.tex_translation[1];
    Eigen::Matrix<float, 2, 3> transform;
    if (material.tex_origin == visual::TexcoordOrigin::BottomLeft) {
        // The bottom-left origin mirrors the transformed v, giving 1 - (ry * v + ty). With ry 2,
        // ty 0.25 and v 0.5 the plain form gives 1.25 and this one gives -0.25.
        transform << rx, 0.0f, tx, 0.0f, -ry, 1.0f - ty;
    } else {
        transform << rx, 0.0f, tx, 0.0f, ry, ty;
    }
    return transform;
}

// An alternative that is not tested here ends up opaque, so a new blending mode needs its own
// line.
render_platform::render::AlphaMode alpha_mode_of(const visual::AlphaMode& mode) {
    using namespace render_platform::render;
    if (const auto* mask = std::get_if<visual::AlphaMode::Mask>(&mode.value)) return AlphaMask{mask->value};
    if (std::holds_alternative<visual::AlphaMode::Blend>(mode.value)) return AlphaBlend{};
    if (std::holds_alternative<visual::AlphaMode::Multiply>(mode.value)) return AlphaMultiply{};
    return AlphaOpaque{};
}

}  // namespace

// Collects, per texture name, how the materials read it. Flags are only ever set, so a texture
// used as colour by one material and as a normal map by another ends with both true.
std::map<std::string, texture::TextureReads> texture_reads(const std::map<std::string, visual::Material>& materials) {
    std::map<std::string, texture::TextureReads> out;
    for (const auto& [key, material] : materials) {
        // A material-wide texture hides the layers, just as in create_material; counting the
        // layers here would ask for readings that no slot uses.
        if (material.texture_name) {
            out[*material.texture_name].colour = true;
            continue;
        }
        for (const visual::Layer& layer : material.layers) {
            if (!layer.texture_name) continue;
            texture::TextureReads& reads = out[*layer.texture_name];
            (is_data(layer.role) ? reads.data : reads.colour) = true;
        }
    }
    return out;
}

// Fills the texture slots first, then the scalar parameters, and picks the boxed type last. Slots
// come either from the single texture_name, which is the base colour, or from the layers, never
// from both.
std::unique_ptr<shader::CommonMaterial> create_material(const visual::Material& material, const TextureTable& textures,
                                                        const DataTextureTable& data_textures) {
    StandardMaterial standard;
    std::optional<texture::ImageHandle> detail_normal;
    if (material.texture_name) {
        standard.base_color_texture = usable_texture(material.texture_name, textures);
    } else {
        // Every layer overwrites its slot, so the last layer of a role wins
        // even when its texture is unusable.
        for (const visual::Layer& layer : material.layers) {
            // Data roles try the linear table first, while colour roles go straight to the
            // ordinary one.
            std::optional<texture::ImageHandle> found = is_data(layer.role) ? usable_data_texture(layer.texture_name, textures, data_textures)
                                                                            : usable_texture(layer.texture_name, textures);
            switch (layer.role) {
                case visual::MaterialRole::Rgb:
                // Rgb and Rgba share the base-colour slot, so when a material has both, the later
                // one counts.
                case visual::MaterialRole::Rgba: standard.base_color_texture = std::move(found); break;
                case visual::MaterialRole::Normal: standard.normal_map_texture = std::move(found); break;
                case visual::MaterialRole::Orm: standard.metallic_roughness_texture = std::move(found); break;
                case visual::MaterialRole::Emissive: standard.emissive_texture = std::move(found); break;
                case visual::MaterialRole::DetailNormal: detail_normal = std::move(found); break;
            }
        }
    }
    standard.base_color = linear_from_srgb(material.color);
    standard.double_sided = material.both_side;
    standard.flip_normal_map_y = material.flip_tangent_v;
    standard.perceptual_roughness = material.roughness;
    standard.metallic = material.metallic;
    standard.reflectance = material.reflectance;
    standard.ior = material.ior;
    standard.diffuse_transmission = material.transmisive;
    standard.specular_transmission = material.transmisive;
    standard.thickness = 0.0f;
    standard.specular_tint = linear_from_srgb(material.specular_color);
    const auto& e = material.emissive.rgba;
    // Emissive is taken as it stands, without the sRGB decoding that base colour and specular tint
    // go through.
    standard.emissive = Eigen::Vector4f(e[0], e[1], e[2], e[3]) * material.emissive_intensity;
    standard.uv_transform = uv_transform_of(material);
    standard.alpha_mode = alpha_mode_of(material.alpha_mode);
    standard.depth_bias = static_cast<float>(material.depth_bias);
    // A file may hold values that would put NaN or out-of-range depths on screen.
    if (render_platform::render::clamp_material_ranges(standard)) {
        // The fields are read after the clamp, so the log shows the values in effect and not those
        // of the file.
        vorrik_log::warn(kLogTarget, "Material {} has an out-of-range ior, thickness or depth_bias: clamped to ior {}, thickness {}, depth_bias {}",
                         vorrik_utils::format::quoted(material.name), standard.ior, standard.thickness, standard.depth_bias);
    }

    // Without a usable detail texture the plain standard material is boxed and the detail repeat
    // and strength are dropped. This also covers a DetailNormal layer whose texture was not found.
    if (!detail_normal) return shader::box_common_material(std::move(standard));
    shader::Pbr extension;
    extension.detail = Eigen::Vector4f(material.detail_repeat[0], material.detail_repeat[1], material.detail_strength, 1.0f);
    extension.detail_normal_map_texture = std::move(detail_normal);
    return shader::box_common_material(shader::PbrMaterial{std::move(standard), std::move(extension)});
}

// Keeps the keys of the input map, with one separately boxed material for each, even where two
// descriptions are equal.
std::map<std::string, std::unique_ptr<shader::CommonMaterial>> create_materials(
    const std::map<std::string, visual::Material>& materials, const TextureTable& textures, const DataTextureTable& data_textures) {
    std::map<std::string, std::unique_ptr<shader::CommonMaterial>> out;
    for (const auto& [name, material] : materials) out.emplace(name, create_material(material, textures, data_textures));
    return out;
}

Eigen::Vector4f linear_rgba_from_srgb(const visual::Color& color) { return linear_from_srgb(color); }

}  // namespace render_toolkit::io::material
