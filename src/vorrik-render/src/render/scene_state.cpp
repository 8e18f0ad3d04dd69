/*
 * Changes what the render world shows, by whole scene or by geometry group. Both commands act
 * directly on the world when applied.
 */
#include <vorrik_render/render/scene_state.hpp>

#include <zirivirid/render/render_world.hpp>

#include <render_platform/app/visibility.hpp>
#include <render_toolkit/render_layers_utils.hpp>
#include <render_toolkit/visual/visual_config.hpp>

namespace vorrik_render::render {

namespace rp = render_platform::app;

namespace {

/// Groups 0 to 7 decide what the cameras show.
constexpr std::size_t kShownGroups = 8;

void set_visibility(rp::World& world, rp::Entity scene, rp::Visibility value) {
    // A dead entity or one without visibility has no slot here.
    if (rp::Mut<rp::Visibility> visibility = world.get_mut<rp::Visibility>(scene)) *visibility = value;
}

}  // namespace

void ChangeSceneStateCmd::apply(rp::World& world) {
    // A copy, so no reference into the world is held while its entities are being changed.
    const std::vector<rp::Entity> list = world.resource<zirivirid::render::RenderWorld>().scenes;
    const rp::Visibility value = visible ? rp::Visibility::Visible : rp::Visibility::Hidden;
    // No selection means all scenes, whereas an empty one changes none.
    if (!scenes) {
        for (const rp::Entity scene : list) set_visibility(world, scene, value);
        return;
    }
    for (const std::size_t index : *scenes) {
        // Unknown indices are skipped: with 3 scenes, a selection of 0 and 5 changes only the
        // first.
        if (index < list.size()) set_visibility(world, list[index], value);
    }
}

// Throws before changing anything if the config is missing. Otherwise the mask is stored as well
// as applied to the cameras, so the two agree.
void SetGeomGroupVis::apply(rp::World& world) {
    auto config = world.get_resource_mut<render_toolkit::visual::VisualConfig>();
    if (!config) throw vorrik_utils::Error("VisualConfig not found");
    config->group_visibility_mask = mask;
    render_toolkit::render_layers_utils::update_cameras_render_layers(world, mask, kShownGroups);
}

}  // namespace vorrik_render::render
