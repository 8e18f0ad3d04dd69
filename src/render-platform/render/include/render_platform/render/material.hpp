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
using AlphaMode = std::variant<AlphaOpaque, AlphaMask, AlphaBlend>;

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
    /// Linear RGB luminance in candela per square metre.
    Eigen::Vector3f emissive = Eigen::Vector3f::Zero();
    /// A tangent-space normal map (linear; xyz = 2 * rgb - 1); needs tangents.
    std::optional<app::Handle<Image>> normal_map_texture;
    /// Linear; roughness in green and metallic in blue multiply the factors.
    std::optional<app::Handle<Image>> metallic_roughness_texture;
    AlphaMode alpha_mode = AlphaOpaque{};
    /// Drawn from both sides, normals turned towards the viewer; otherwise
    /// back faces are culled.
    bool double_sided = false;
    /// uv' = uv_transform * (u, v, 1).
    Eigen::Matrix<float, 2, 3> uv_transform = (Eigen::Matrix<float, 2, 3>() << 1, 0, 0, 0, 1, 0).finished();

    Eigen::Vector4f& color_mut() { return base_color; }
    AlphaMode& alpha_mode_mut() { return alpha_mode; }
    float& roughness_mut() { return perceptual_roughness; }
    Eigen::Matrix<float, 2, 3>& uv_transform_mut() { return uv_transform; }
};

/// The material an entity's mesh is drawn with.
template <class M>
struct MeshMaterial3d {
    app::Handle<M> material;
};

}  // namespace render_platform::render
