#pragma once

// The cascades of a directional light's shadow: the view split by view
// distance as its `CascadeShadowConfig` says, each slice covered by an
// orthographic projection along the light, sized by the slice's bounding
// sphere and moved in whole texels, so that a moving or turning camera
// leaves the map's texel grid where it was.

#include <render_platform/render/light.hpp>

#include <Eigen/Core>

#include <cstddef>
#include <cstdint>
#include <span>

namespace render_platform::render {

inline constexpr std::size_t MAX_CASCADES = 4;

/// What a shadow map reaches towards the light beyond a cascade's sphere,
/// in metres: casters between the light and the slice.
inline constexpr float SHADOW_CASTER_REACH = 100.0f;

struct ShadowCascade {
    /// Light clip space: x, y in -1..1 over the map, depth 1 nearest to the
    /// light (reversed, as the views' depth).
    Eigen::Matrix4f clip_from_world = Eigen::Matrix4f::Identity();
    /// View distances the cascade covers; the next one starts before `far`.
    float near = 0.0f;
    float far = 0.0f;
    /// Edge of one texel in metres.
    float texel_size = 0.0f;
};

/// The view distance at which cascade `index` starts: the minimum distance
/// for the first, the previous far bound shortened by the overlap otherwise.
float cascade_near(const CascadeShadowConfig& config, std::size_t index);

/// Fits up to `MAX_CASCADES` cascades of `config` to the view
/// (`clip_from_view` unjittered, `world_from_view`), for a light shining
/// along the unit `light_direction` onto maps of `map_size` texels. Returns
/// how many it wrote.
std::size_t fit_cascades(const CascadeShadowConfig& config, const Eigen::Matrix4f& clip_from_view, const Eigen::Matrix4f& world_from_view,
                         const Eigen::Vector3f& light_direction, std::uint32_t map_size, std::span<ShadowCascade> out);

/// A rotation taking world directions into the light's frame: rows right,
/// up and towards the light.
Eigen::Matrix3f light_from_world(const Eigen::Vector3f& light_direction);

}  // namespace render_platform::render
