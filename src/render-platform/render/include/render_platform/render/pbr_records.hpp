#pragma once

// The records of shaders/view.glsl, byte for byte: the per-view uniform
// (std140) and the per-draw record (std430) of the standard material, for
// the forward pass and for later passes that shade with the same material.

#include <render_platform/render/camera_settings.hpp>
#include <render_platform/render/light.hpp>
#include <render_platform/render/material.hpp>

#include <render_platform/app/render_layers.hpp>
#include <render_platform/app/world.hpp>

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <cstdint>
#include <vector>

namespace render_platform::render {

struct GpuDirectionalLight {
    float direction_to_light[4];
    float illuminance[4];
};

struct GpuPointLight {
    float position_range[4];
    float intensity[4];
    float spot_direction[4];
    float spot_scale_offset[4];
};

struct GpuView {
    float clip_from_world[16];
    float camera_position_exposure[4];
    float ambient[4];
    float viewport_size[4];
    float view_back[4];
    std::uint32_t light_counts[4];
    GpuDirectionalLight directional[MAX_DIRECTIONAL_LIGHTS];
    GpuPointLight points[MAX_POINT_LIGHTS];
    /// x: intensity (0 without an environment map light), y: the specular cube's last level.
    float environment[4];
    /// The environment's rotation undone: the cubes are sampled in its frame.
    float environment_from_world[16];
    /// Distance fog: colour, inscattering colour, fall-off (see `write_fog`).
    float fog_color[4];
    float fog_directional_light[4];
    float fog_falloff[4];
    /// x: the camera's `MipBias`, the level-of-detail bias of material samples.
    float material[4];
};
static_assert(sizeof(GpuView) == 144 + 32 * MAX_DIRECTIONAL_LIGHTS + 64 * MAX_POINT_LIGHTS + 80 + 64);

struct GpuDraw {
    float world_from_local[16];
    float normal_from_local[16];
    float base_color[4];
    float emissive[4];
    float params[4];
    float uv_row0[4];
    float uv_row1[4];
    float previous_world_from_local[16];
    float specular_tint[4];
    float normal_map_y;
    float depth_scale;
    float unused[2];
    /// ior, thickness, specular and diffuse transmission, in their ranges.
    float transmission[4];
    /// The view's lights that do not light the mesh, as bits of their
    /// slots: x directional, y point and spot 0 to 31, z 32 to 63; w unused.
    /// Zero: every light of the view.
    std::uint32_t skipped_lights[4];
};
static_assert(sizeof(GpuDraw) == 336, "std430 array stride of DrawRecord");

/// Point and spot lights that cast shadows in one view: the nearest ones.
inline constexpr std::size_t MAX_SHADOWED_POINT_LIGHTS = 8;

/// The render layers of a view's lights by slot, as its record holds them,
/// for picking the lights of each mesh (`skipped_lights`).
struct ViewLightLayers {
    /// Null: layer 0.
    const app::RenderLayers* directional[MAX_DIRECTIONAL_LIGHTS]{};
    const app::RenderLayers* points[MAX_POINT_LIGHTS]{};
    std::uint32_t directional_count = 0;
    std::uint32_t point_count = 0;
    /// Every light lies on layer 0 (among others, maybe), so it lights every mesh on layer 0.
    bool all_on_layer_zero = true;
};

/// The lights of a view: up to 4 directional lights in entity order and the
/// 64 point and spot lights nearest to `camera_position`, visible ones only,
/// and the ambient light. `shadowed`, when given, receives the kept point
/// and spot lights with shadows on, nearest first; the first
/// `MAX_SHADOWED_POINT_LIGHTS` of them carry their place in that list plus
/// one in `spot_scale_offset[2]` (0 for every other light). `layers`, when
/// given, receives the kept lights' render layers by slot.
void gather_lights(app::World& world, const Eigen::Vector3f& camera_position, GpuView& view,
                   std::vector<app::Entity>* shadowed = nullptr, ViewLightLayers* layers = nullptr);

/// The visible lights of a frame, gathered once for the views that pick
/// theirs from them (`select_lights`); the lists keep their capacity.
struct FrameLights {
    struct Light {
        app::Entity entity;
        /// Null: layer 0.
        const app::RenderLayers* layers;
        bool shadows;
        GpuPointLight record;
    };
    /// The ambient light's colour times brightness.
    float ambient[4]{};
    /// The first `MAX_DIRECTIONAL_LIGHTS` visible directional lights, in entity order.
    std::vector<GpuDirectionalLight> directional;
    std::vector<const app::RenderLayers*> directional_layers;
    /// Every visible point and spot light.
    std::vector<Light> points;
};

void collect_lights(app::World& world, FrameLights& out);

/// Whether a light on `light_layers` (null: layer 0) lights a view on
/// `view_layers`; every light lights a view without layers (null).
bool lights_view(const app::RenderLayers* light_layers, const app::RenderLayers* view_layers) noexcept;

/// A view's lights from the frame's, as `gather_lights` gives them, of those
/// that light `view_layers` alone. A directional light that does not keeps
/// its slot and lights nothing, so the slots are the frame's.
void select_lights(const FrameLights& lights, const Eigen::Vector3f& camera_position, const app::RenderLayers* view_layers,
                   GpuView& view, std::vector<app::Entity>* shadowed = nullptr, ViewLightLayers* layers = nullptr);

/// The `GpuDraw::skipped_lights` bits of a mesh on `mesh_layers` (null:
/// layer 0): the view's lights whose layers it does not share. A light lights
/// a mesh only when their layers intersect.
void skipped_lights(const ViewLightLayers& lights, const app::RenderLayers* mesh_layers, std::uint32_t out[4]) noexcept;

/// The fog fields of a view's record from its camera's `DistanceFog` (none
/// without one). A linear fall-off whose end is not past its start is a
/// step at the start; a negative density is no fog; a fog with a value that
/// is not finite is left out.
void write_fog(const DistanceFog* fog, GpuView& view);

/// The draw record of a mesh placed by `world_from_local` with `material`:
/// its normals use the inverse transpose, so non-uniform scale shades right.
/// Its previous placement is the same (a mesh that has not moved).
GpuDraw material_draw_record(const StandardMaterial& material, const Eigen::Matrix4f& world_from_local);

}  // namespace render_platform::render
