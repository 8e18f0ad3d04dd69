#pragma once

// Lights. Units are photometric: a directional light gives `illuminance`
// lux on a surface facing it; point and spot lights emit `intensity` lumens
// (luminous intensity intensity / 4pi candela, spot lights too), fall off
// with the inverse square of distance and fade to zero at `range`. Lights
// shine along their entity's -Z. The forward shader takes up to 4
// directional and 64 point and spot lights per view, nearest first.

#include <render_platform/app/transform.hpp>
#include <render_platform/app/visibility.hpp>

#include <Eigen/Core>

#include <cstdint>
#include <vector>

namespace render_platform::render {

inline constexpr std::size_t MAX_DIRECTIONAL_LIGHTS = 4;
inline constexpr std::size_t MAX_POINT_LIGHTS = 64;

struct DirectionalLight {
    using Required = app::Requires<app::Transform, app::Visibility>;
    /// Linear RGB.
    Eigen::Vector3f color = Eigen::Vector3f::Ones();
    float illuminance = 10000.0f;
    bool shadows_enabled = false;
    /// The receiver moves towards the light by the depth bias (metres) and
    /// along its normal by the normal bias (shadow-map texels).
    float shadow_depth_bias = 0.02f;
    float shadow_normal_bias = 1.8f;
};

struct PointLight {
    using Required = app::Requires<app::Transform, app::Visibility>;
    Eigen::Vector3f color = Eigen::Vector3f::Ones();
    float intensity = 1'000'000.0f;
    float range = 20.0f;
    float radius = 0.0f;
    bool shadows_enabled = false;
    /// Biases as a directional light's; the shadow maps start at the near plane.
    float shadow_depth_bias = 0.08f;
    float shadow_normal_bias = 0.6f;
    float shadow_map_near_z = 0.1f;
};

struct SpotLight {
    using Required = app::Requires<app::Transform, app::Visibility>;
    Eigen::Vector3f color = Eigen::Vector3f::Ones();
    float intensity = 1'000'000.0f;
    float range = 20.0f;
    float radius = 0.0f;
    bool shadows_enabled = false;
    /// Half-angles in radians: full light inside `inner_angle`, none outside
    /// `outer_angle`, a smooth step between.
    float inner_angle = 0.0f;
    float outer_angle = 0.785398163f;
    /// Biases as a directional light's; the shadow maps start at the near plane.
    float shadow_depth_bias = 0.02f;
    float shadow_normal_bias = 1.8f;
    float shadow_map_near_z = 0.1f;
};

/// On a mesh: it casts no shadow (it is still shadowed).
struct NotShadowCaster {};

/// On a mesh: no shadow falls on it. The batch world marks its meshes so;
/// the forward pass does not read it (every mesh it lights receives).
struct NotShadowReceiver {};

/// Light from everywhere (a resource): adds color * brightness, in
/// candela per square metre, times the diffuse colour.
struct AmbientLight {
    Eigen::Vector3f color = Eigen::Vector3f::Ones();
    float brightness = 80.0f;
};

/// How a directional light's shadow cascades split the view: far bounds
/// in view distance, each cascade starting the overlap's share before the
/// previous one ends.
struct CascadeShadowConfig {
    std::vector<float> bounds{5.0f, 17.78f, 63.25f, 225.0f};
    float overlap_proportion = 0.2f;
    float minimum_distance = 0.1f;
};

/// How a view's lights are binned for clustered lighting.
struct ClusterConfig {
    enum class Kind : std::uint8_t { none, single, fixed_z };
    Kind kind = Kind::fixed_z;
    std::uint32_t total = 4096;
    std::uint32_t z_slices = 24;
    float far_z_mode_distance = 0.0f;
    bool dynamic_resizing = true;
};

/// Edge of each directional light's cascade maps and each spot light's map in texels (a resource).
struct DirectionalLightShadowMap {
    std::uint32_t size = 2048;
};
/// Edge of each point light's cube shadow map in texels (a resource).
struct PointLightShadowMap {
    std::uint32_t size = 1024;
};

}  // namespace render_platform::render
