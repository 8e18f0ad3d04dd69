#pragma once

// What every road that draws shadows shares: the shadow uniform of
// "render/shadows.glsl" and its bindings in set 0, the shadowed directional
// lights of a frame, a directional light's cascades and a spot or point
// light's maps written into that uniform, the caster rule and the size of
// the maps.

#include <render_platform/render/light.hpp>
#include <render_platform/render/material.hpp>
#include <render_platform/render/pbr_records.hpp>
#include <render_platform/render/shadow_cascades.hpp>

#include <render_platform/app/entity.hpp>
#include <render_platform/app/render_layers.hpp>
#include <render_platform/app/visibility.hpp>
#include <render_platform/app/world.hpp>

#include <render_platform/gpu/resources.hpp>

#include <Eigen/Core>

#include <array>
#include <cstdint>
#include <span>
#include <unordered_set>
#include <vector>

namespace render_platform::render {

/// Bindings of set 0 that hold a view's shadows.
inline constexpr std::uint32_t SHADOW_UNIFORM_BINDING = 20;
inline constexpr std::uint32_t DIRECTIONAL_SHADOW_MAPS_BINDING = 21;
inline constexpr std::uint32_t SPOT_SHADOW_MAPS_BINDING = 22;
inline constexpr std::uint32_t POINT_SHADOW_MAPS_BINDING = 23;

struct GpuShadowCascade {
    float clip_from_world[16];
    /// Far view distance, where the next cascade starts, texel edge, map layer.
    float params[4];
};

struct GpuDirectionalShadow {
    GpuShadowCascade cascades[MAX_CASCADES];
    /// Cascade count, depth bias, normal bias.
    float params[4];
};

struct GpuLocalShadow {
    /// 1 spot or 2 point, depth bias, normal bias, first map layer.
    float params[4];
    /// Texel edge per metre of distance from the light.
    float texel[4];
};

/// The shadow uniform of "render/shadows.glsl" (std140).
struct GpuShadows {
    GpuDirectionalShadow directional[MAX_DIRECTIONAL_LIGHTS];
    /// Filter, temporal turn, one texel of the directional and spot maps and of the point maps in uv units.
    float settings[4];
    GpuLocalShadow local[MAX_SHADOWED_POINT_LIGHTS];
    /// Six faces per point or spot light; a spot light uses the first.
    float local_clip_from_world[MAX_SHADOWED_POINT_LIGHTS * 6][16];
};
static_assert(sizeof(GpuShadows) == MAX_DIRECTIONAL_LIGHTS * (MAX_CASCADES * 80 + 16) + 16 + MAX_SHADOWED_POINT_LIGHTS * (32 + 6 * 64));

/// A directional light that casts shadows this frame.
struct ShadowedDirectionalLight {
    /// Its index among the view's directional lights.
    std::uint32_t slot;
    app::Entity entity;
    /// Unit direction the light shines along.
    Eigen::Vector3f direction;
    float depth_bias;
    float normal_bias;
    const CascadeShadowConfig* config;
};

/// The directional lights as the lighting takes them (visible ones, in
/// entity order, up to `MAX_DIRECTIONAL_LIGHTS`) that have shadows on.
/// Those without a finite direction are left out and logged once (their
/// entities kept in `refused`).
void gather_shadowed_directional_lights(app::World& world, std::vector<ShadowedDirectionalLight>& out,
                                        std::unordered_set<std::uint64_t>& refused);

/// Logs once per light (kept in `refused`) that it casts no shadow for want of a direction.
void refuse_shadow_direction(app::Entity light, const char* kind, const Eigen::Vector3f& direction,
                             std::unordered_set<std::uint64_t>& refused);

/// Logs once per light (kept in `refused`) that it is lit without shadows,
/// past the `MAX_SHADOWED_POINT_LIGHTS` nearer ones of a view.
void refuse_shadow_budget(app::Entity light, std::unordered_set<std::uint64_t>& refused);

/// Fits the light's cascades to the view (`clip_from_view` unjittered) on
/// maps of `map_size` texels, cascade c on map layer `first_layer` + c, and
/// writes them into `out`; the cascades go to `cascades`. Returns how many.
std::size_t write_directional_shadow(const ShadowedDirectionalLight& light, const Eigen::Matrix4f& clip_from_view,
                                     const Eigen::Matrix4f& world_from_view, std::uint32_t map_size, std::uint32_t first_layer,
                                     GpuDirectionalShadow& out, std::span<ShadowCascade> cascades);

/// The maps of a shadowed spot or point light.
struct LocalShadowMaps {
    /// 1 for a spot light, 6 (the cube's faces) for a point light, 0 for none.
    std::size_t count = 0;
    std::array<Eigen::Matrix4f, 6> clip_from_world;
};

/// Where a shadowed spot or point light goes in a view's shadows.
struct LocalShadowSlot {
    /// Its slot among the view's shadowed spot and point lights.
    std::size_t slot = 0;
    /// A spot light's map: its layer, and the maps' edge in texels.
    std::uint32_t spot_layer = 0;
    std::uint32_t spot_edge = 1;
    /// A point light's six faces: the first one's layer, and the maps' edge in texels.
    std::uint32_t point_first_layer = 0;
    std::uint32_t point_edge = 1;
};

/// Writes the shadowed spot or point light `light` into `out` as `at`
/// says: a spot light's one perspective map over its outer angle (at most
/// 85 degrees), or a point light's six cube faces; near plane its
/// `shadow_map_near_z`, no far plane. A spot light without a finite
/// direction gets none, logged once (`refused`).
LocalShadowMaps write_local_shadow(const app::World& world, app::Entity light, const LocalShadowSlot& at, GpuShadows& out,
                                   std::unordered_set<std::uint64_t>& refused);

/// Whether a mesh with `material` casts a shadow for a light on `light_layers`:
/// visible, on one of its layers, not marked `NotShadowCaster`, not blended.
bool casts_shadow(const app::World& world, app::Entity mesh, const StandardMaterial& material, const app::InheritedVisibility* inherited,
                  const app::RenderLayers* layers, const app::RenderLayers& light_layers);

/// The edge of a shadow map: `size` within 1 and `device_bound` (at most
/// 4096); logs a refused value once (kept in `refused`).
std::uint32_t shadow_map_edge(std::uint32_t size, std::uint32_t device_bound, std::unordered_set<std::uint32_t>& refused);

/// The comparison sampler the lookup reads the maps with.
gpu::SamplerDesc shadow_compare_sampler();

}  // namespace render_platform::render
