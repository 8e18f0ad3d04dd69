#pragma once

// The standard material: a reduced physically based surface (Lambert
// diffuse, GGX specular with a height-correlated Smith visibility term and
// Schlick's Fresnel), kept in `Assets<StandardMaterial>` and drawn by
// entities holding a `MeshMaterial3d<StandardMaterial>`.

#include <render_platform/render/image.hpp>
#include <render_platform/render/mesh.hpp>

#include <render_platform/app/handle.hpp>

#include <Eigen/Core>

#include <optional>
#include <variant>

namespace render_platform::render {

struct AlphaOpaque {
    friend bool operator==(const AlphaOpaque&, const AlphaOpaque&) = default;
};
/// Fragments whose alpha is below `cutoff` are discarded; the rest are opaque.
struct AlphaMask {
    float cutoff = 0.5f;
    friend bool operator==(const AlphaMask&, const AlphaMask&) = default;
};
/// Blended over what is behind, drawn after the opaque meshes, far to near,
/// without writing depth.
struct AlphaBlend {
    friend bool operator==(const AlphaBlend&, const AlphaBlend&) = default;
};
/// Multiplies what is behind; the forward renderer draws it as `AlphaBlend`.
struct AlphaMultiply {
    friend bool operator==(const AlphaMultiply&, const AlphaMultiply&) = default;
};
using AlphaMode = std::variant<AlphaOpaque, AlphaMask, AlphaBlend, AlphaMultiply>;

struct StandardMaterial {
    /// Linear RGBA; multiplies the texture.
    Eigen::Vector4f base_color = Eigen::Vector4f::Ones();
    /// An sRGB-encoded colour texture.
    std::optional<app::Handle<Image>> base_color_texture;
    float metallic = 0.0f;
    float perceptual_roughness = 0.5f;
    /// Specular reflectance at normal incidence of a dielectric is
    /// 0.16 * reflectance^2 (0.04 at the default 0.5).
    float reflectance = 0.5f;
    /// Linear RGB luminance in candela per square metre; alpha is carried.
    Eigen::Vector4f emissive = Eigen::Vector4f::Zero();
    /// An sRGB-encoded texture multiplying `emissive`.
    std::optional<app::Handle<Image>> emissive_texture;
    /// Linear RGB tint of a dielectric's specular reflection (forward pass
    /// only: the deferred G-buffer has no room for it); alpha is carried.
    Eigen::Vector4f specular_tint = Eigen::Vector4f::Ones();
    /// A tangent-space normal map (linear; xyz = 2 * rgb - 1); needs tangents.
    std::optional<app::Handle<Image>> normal_map_texture;
    /// Linear; roughness in green and metallic in blue multiply the factors.
    std::optional<app::Handle<Image>> metallic_roughness_texture;
    /// Linear; red multiplies the ambient light's share.
    std::optional<app::Handle<Image>> occlusion_texture;
    /// Shown as its base colour (times the texture), without lighting.
    bool unlit = false;
    /// Seen through the view's `DistanceFog`; off, the material opts out.
    bool fog = true;
    /// Flips the green channel of `normal_map_texture`.
    bool flip_normal_map_y = false;
    /// Transmission: a material with either share above 0 sees the view's
    /// opaque colour behind it, the specular share refracted by `ior`
    /// through `thickness` (world units along the normal; 0 is a thin
    /// surface), the diffuse share straight behind. Drawn with the blended meshes.
    float ior = 1.5f;
    float diffuse_transmission = 0.0f;
    float specular_transmission = 0.0f;
    float thickness = 0.0f;
    AlphaMode alpha_mode = AlphaOpaque{};
    /// Drawn from both sides, normals turned towards the viewer; otherwise
    /// back faces are culled.
    bool double_sided = false;
    /// uv' = uv_transform * (u, v, 1).
    Eigen::Matrix<float, 2, 3> uv_transform = (Eigen::Matrix<float, 2, 3>() << 1, 0, 0, 0, 1, 0).finished();
    /// Pulls the mesh nearer by `depth_bias` units of 2^-23 of its depth value
    /// (one or two steps of the 32-bit float depth), so that a coplanar marking
    /// wins over its surface; negative values push it away.
    float depth_bias = 0.0f;

    Eigen::Vector4f& color_mut() { return base_color; }
    AlphaMode& alpha_mode_mut() { return alpha_mode; }
    float& roughness_mut() { return perceptual_roughness; }
    Eigen::Matrix<float, 2, 3>& uv_transform_mut() { return uv_transform; }
};

/// The ranges of a material's values that keep its pixels and depths finite
/// (the toolkit's material creation applies them to every material from a
/// file; the draw record keeps `depth_bias` in its range itself). `ior` outside
/// [1, 4] or not finite becomes the nearest end (1.5 when not finite),
/// `thickness` negative or not finite becomes 0, and `depth_bias` is kept in
/// [-2^23, 2^23] (0 when not a number): past those ends the depth value
/// would leave the depth format's range.
inline constexpr float kMinIor = 1.0f, kMaxIor = 4.0f, kMaxDepthBias = 8388608.0f;

/// Clamps `material`'s `ior`, `thickness` and `depth_bias` into their ranges;
/// true when any of them changed.
bool clamp_material_ranges(StandardMaterial& material);

/// The material an entity's mesh is drawn with.
template <class M>
struct MeshMaterial3d {
    app::Handle<M> material;
};

}  // namespace render_platform::render
