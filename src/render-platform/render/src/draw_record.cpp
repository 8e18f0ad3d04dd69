/*
 * Packs a standard material and its placement into the flat per-draw record the shaders read. The
 * small helpers bring single values into range. clamp_material_ranges writes their results back
 * into a material, while material_draw_record applies them to its copy, so a material that never
 * went through the first still gives a record with its optics and depth bias in range.
 */
#include <render_platform/render/pbr_records.hpp>

#include <Eigen/LU>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <variant>

namespace render_platform::render {
namespace {

void put(float* out, const Eigen::Vector4f& v) { std::memcpy(out, v.data(), 4 * sizeof(float)); }

// NaN is tested first because std::clamp would hand it back unchanged; an infinite bias ends at
// plus or minus kMaxDepthBias.
float clamped_depth_bias(float bias) { return std::isnan(bias) ? 0.0f : std::clamp(bias, -kMaxDepthBias, kMaxDepthBias); }

// An infinite index is not clamped to the nearer end but, like NaN, replaced by the default
// material's.
float clamped_ior(float ior) { return std::isfinite(ior) ? std::clamp(ior, kMinIor, kMaxIor) : StandardMaterial{}.ior; }

// Zero, negative, NaN and infinite thickness all become 0.
float clamped_thickness(float thickness) { return std::isfinite(thickness) && thickness > 0.0f ? thickness : 0.0f; }

// A share of 1.5 gives 1, -0.2 and NaN give 0.
float unit_share(float share) { return std::isnan(share) ? 0.0f : std::clamp(share, 0.0f, 1.0f); }

}  // namespace

// True when a value was changed. A NaN compares unequal to its replacement, so it counts as a
// change too.
bool clamp_material_ranges(StandardMaterial& material) {
    const StandardMaterial before = material;
    material.ior = clamped_ior(material.ior);
    material.thickness = clamped_thickness(material.thickness);
    material.depth_bias = clamped_depth_bias(material.depth_bias);
    return material.ior != before.ior || material.thickness != before.thickness || material.depth_bias != before.depth_bias;
}

GpuDraw material_draw_record(const StandardMaterial& material, const Eigen::Matrix4f& world_from_local) {
    GpuDraw draw{};
    std::memcpy(draw.world_from_local, world_from_local.data(), sizeof(draw.world_from_local));
    // Equal matrices mean no motion; add_item overwrites the previous one for a mesh it has a
    // placement of.
    std::memcpy(draw.previous_world_from_local, world_from_local.data(), sizeof(draw.previous_world_from_local));
    Eigen::Matrix4f normal_from_local = Eigen::Matrix4f::Identity();
    // The inverse transpose keeps normals perpendicular to a surface under uneven scale: a scale
    // of 2 along x halves a normal's x before it is normalised.
    normal_from_local.topLeftCorner<3, 3>() = world_from_local.topLeftCorner<3, 3>().inverse().transpose();
    std::memcpy(draw.normal_from_local, normal_from_local.data(), sizeof(draw.normal_from_local));
    put(draw.base_color, material.base_color);
    put(draw.emissive, Eigen::Vector4f(material.emissive.x(), material.emissive.y(), material.emissive.z(), 0.0f));
    // Without a mask the cutoff is 0.
    const float cutoff = std::holds_alternative<AlphaMask>(material.alpha_mode) ? std::get<AlphaMask>(material.alpha_mode).cutoff : 0.0f;
    put(draw.params, Eigen::Vector4f(material.metallic, material.perceptual_roughness, material.reflectance, cutoff));
    put(draw.uv_row0, Eigen::Vector4f(material.uv_transform(0, 0), material.uv_transform(0, 1), material.uv_transform(0, 2), 0.0f));
    put(draw.uv_row1, Eigen::Vector4f(material.uv_transform(1, 0), material.uv_transform(1, 1), material.uv_transform(1, 2), 0.0f));
    put(draw.specular_tint, Eigen::Vector4f(material.specular_tint.x(), material.specular_tint.y(), material.specular_tint.z(), 0.0f));
    draw.normal_map_y = material.flip_normal_map_y ? -1.0f : 1.0f;
    // Reverse Z: a larger depth value is nearer.
    draw.depth_scale = 1.0f + clamped_depth_bias(material.depth_bias) / kMaxDepthBias;
    // Kept in range for any material, so that no value gives a NaN pixel.
    put(draw.transmission, Eigen::Vector4f(clamped_ior(material.ior), clamped_thickness(material.thickness),
                                           unit_share(material.specular_transmission), unit_share(material.diffuse_transmission)));
    return draw;
}

}  // namespace render_platform::render
