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
    /// Shadow-map biases, carried for the shadow step.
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
    /// Shadow-map biases and near plane, carried for the shadow step.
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
    /// Shadow-map biases and near plane, carried for the shadow step.
    float shadow_depth_bias = 0.02f;
    float shadow_normal_bias = 1.8f;
    float shadow_map_near_z = 0.1f;
};

/// Light from everywhere (a resource): adds color * brightness, in
/// candela per square metre, times the diffuse colour.
struct AmbientLight {
    Eigen::Vector3f color = Eigen::Vector3f::Ones();
    float brightness = 80.0f;
};

/// How a directional light's shadow cascades split the view (drawn by the
/// shadow issue).
struct CascadeShadowConfig {
    std::vector<float> bounds{5.0f, 17.78f, 63.25f, 225.0f};
    float overlap_proportion = 0.2f;
    float minimum_distance = 0.1f;
};

/// How a view's lights are binned (drawn by the clustered-lighting issue).
struct ClusterConfig {
    enum class Kind : std::uint8_t { none, single, fixed_z };
    Kind kind = Kind::fixed_z;
    std::uint32_t total = 4096;
    std::uint32_t z_slices = 24;
    float far_z_mode_distance = 0.0f;
    bool dynamic_resizing = true;
};

/// Edge of each directional light's shadow map in texels (a resource).
struct DirectionalLightShadowMap {
    std::uint32_t size = 2048;
};
/// Edge of each point light's cube shadow map in texels (a resource).
struct PointLightShadowMap {
    std::uint32_t size = 1024;
};

}  // namespace render_platform::render
