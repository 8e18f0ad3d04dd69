/*
 * Spawns one geometry as an entity with the geometry's pose and one child mesh for each bundle.
 * The parent carries the placement and the pick index; the children carry layers, material,
 * segmentation id and culling marks. The caller's segmentation counter links successive calls, so
 * the order of calls decides the ids.
 */
#include <zirivirid/visual/visual.hpp>

#include "placement.hpp"

#include <basic_render/render/segmentation.hpp>
#include <batch_render/types.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/visibility.hpp>
#include <render_platform/render/mesh.hpp>
#include <render_toolkit/render_layers_utils.hpp>

namespace zirivirid::visual {

namespace app = render_platform::app;
namespace rr = render_platform::render;
using tarquen_scene_descriptor::multibody::geom::ShapeType;

namespace {

constexpr std::uint64_t kLayerStride = 8;

bool is_plane(ShapeType shape) { return shape == ShapeType::Plane || shape == ShapeType::InfinitePlane; }

// Planes get no range, nor does anything once the camera limit is exceeded. Otherwise a missing
// start margin falls back to 0.01 on both sides, while the end margin is passed on as configured.
std::optional<VisibilityRange> visibility_range(ShapeType shape, const InstanceVisualParams& instance,
                                                const render_toolkit::visual::VisualConfig& config) {
    if (instance.camera_limit_exceeded || is_plane(shape)) return std::nullopt;
    return VisibilityRange{config.start_margin.value_or(render_toolkit::visual::MarginRange{0.01f, 0.01f}),
                           config.end_margin, false};
}

}  // namespace

app::Entity spawn_visual_geometry(const rararerud_hl::model::collider::ApparentGeometry& geometry,
                                  std::uint64_t geometry_index, const render_toolkit::scene::MeshBundles& bundles,
                                  VisualSystemParams& params, app::Entity owner, bool no_frustum_cull,
                                  bool not_shadow_caster, const InstanceVisualParams& instance,
                                  std::uint64_t& segmentation) {
    const ShapeType shape = geometry.shape;
    const render_toolkit::scene_selection::VisualEntityIndex index{instance.scene_entity, geometry_index};
    app::Transform transform = app::Transform::from_translation(geometry.position);
    transform.rotation = detail::geometry_orientation(shape, geometry.orientation);
    const app::Entity entity = params.commands.spawn(transform, app::Visibility::Inherited, index).id();
    params.commands.entity(entity).set_parent(owner);
    // The bare entity is still returned, so the caller's list stays aligned with the geometry
    // indices. The segmentation counter does not move.
    if (shape == ShapeType::InfinitePlane && !instance.show_infinite_plane) return entity;

    const std::uint64_t group = geometry.visual.group;
    std::uint64_t layer_group = group;
    // With several worlds, height fields and infinite planes move past the first stride *
    // world_count groups: group 2 in 4 worlds becomes 2 + 8 * 4 = 34. Only the layer changes;
    // BatchableMesh keeps the original group.
    if ((shape == ShapeType::HField || shape == ShapeType::InfinitePlane) && instance.world_count >= 2) {
        layer_group += kLayerStride * instance.world_count;
    }
    const app::RenderLayers layers =
        render_toolkit::render_layers_utils::render_layers_for_mesh(instance.world_index, layer_group);
    const std::optional<VisibilityRange> range = visibility_range(shape, instance, params.visual_config);
    // All meshes of a geometry share the id held before the counter advances. Geometries with 3, 2
    // and 1 bundles get ids 0, 3 and 5, so ids can have gaps and are not geometry indices.
    const std::uint64_t id = segmentation;
    for (const auto& bundle : bundles.bundles) {
        app::EntityCommands mesh = params.commands.spawn(
            rr::Mesh3d{bundle.mesh}, bundles.transform, layers, render_toolkit::selection_highlight::Highlightable{},
            render_toolkit::scene_selection::ScenePickSelection{}, index,
            batch_render::types::BatchableMesh{instance.world_index, id, static_cast<std::uint32_t>(group)},
            basic_render::render::segmentation::SegmentationTag{static_cast<std::uint32_t>(id)});
        // The material is resolved per world; a mesh for which none is found is spawned without
        // one.
        if (auto material = bundle.material.resolve(instance.world_index)) std::move(*material).insert_to(mesh);
        if (range) mesh.insert(*range);
        if (no_frustum_cull) mesh.insert(NoFrustumCulling{});
        if (not_shadow_caster) mesh.insert(NotShadowCaster{});
        mesh.set_parent(entity);
    }
    segmentation += bundles.bundles.size();
    return entity;
}

}  // namespace zirivirid::visual
