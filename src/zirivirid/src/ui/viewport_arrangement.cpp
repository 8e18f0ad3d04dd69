/*
 * Points viewports at cameras after a scene has spawned or a layout has been restored. Both
 * observers only queue `arrange_viewports_after_scene_spawn`, which does the work with access to
 * the whole world. It first resolves the bindings that viewports already have, then, if the layout
 * option allows, makes sure the free camera is shown somewhere. The second step reads the bindings
 * the first one wrote, so their order matters.
 */
#include "viewport_cameras.hpp"

#include <zirivirid/render/render_world.hpp>
#include <zirivirid/ui/camera.hpp>
#include <zirivirid/ui/camera/binding_resolution.hpp>
#include <zirivirid/visual/scene_visualization.hpp>

#include <render_platform/app/query.hpp>
#include <tarquen_editor/editor_gui.hpp>
#include <tarquen_editor/viewport.hpp>
#include <vorrik_log/log.hpp>

#include <span>
#include <vector>

namespace zirivirid::ui::camera {
namespace {

namespace rp = render_platform::app;
namespace ev = tarquen_editor::viewport;

void resolve_following(std::optional<rp::Entity> free, rp::World& world) {
    const render::RenderWorld* render_world = world.get_resource<render::RenderWorld>();
    // Without a render world the span is empty, and bindings are resolved against no scenes.
    const std::span<const rp::Entity> scenes =
        render_world != nullptr ? std::span<const rp::Entity>(render_world->scenes) : std::span<const rp::Entity>();
    const auto visualization_of = [&world](rp::Entity entity) -> const scene::SceneVisualization* {
        return world.is_alive(entity) ? world.get<scene::SceneVisualization>(entity) : nullptr;
    };
    // Results are collected first and inserted after the loop, because inserting components while
    // the query walks them could disturb the iteration.
    std::vector<std::pair<rp::Entity, ev::ViewportCameraBinding>> resolved;
    for (auto [viewport, binding] : world.query<rp::Entity, const ev::ViewportCameraBinding, rp::With<ev::ViewportState>>()) {
        const std::optional<rp::Entity> camera = binding_target(binding, free, scenes, visualization_of);
        // A binding that finds no target is left as it was, so a later run can try again.
        if (camera) resolved.emplace_back(viewport, resolved_to(binding, *camera));
    }
    for (auto& [viewport, binding] : resolved) world.insert(viewport, std::move(binding));
}

// A viewport without a frame counts as 0. A rectangle from (10, 20) to (810, 620) gives 800 * 600
// = 480000.
float area(const ev::ViewportFrame* frame) {
    if (frame == nullptr) return 0.0f;
    const ev::LogicalRect& rect = frame->logical_rect;
    return (rect.max_x - rect.min_x) * (rect.max_y - rect.min_y);
}

/// Gives the free camera to the largest viewport without a live camera, or
/// asks for a new viewport showing it.
void show_free_camera(rp::Entity free, rp::World& world) {
    std::optional<rp::Entity> best;
    float best_area = 0.0f;
    for (auto [viewport, binding, frame] :
         world.query<rp::Entity, const ev::ViewportCameraBinding, rp::Opt<const ev::ViewportFrame>, rp::With<ev::ViewportState>>()) {
        const std::optional<rp::Entity> camera = binding.resolved();
        // Tested before anything else: one viewport showing the free camera ends the search, even
        // if an unused viewport was already picked as best.
        if (camera == free) return;
        if (camera && world.is_alive(*camera)) continue;
        const float size = area(frame);
        // Ties go to the lower entity: the query walks entities in index order.
        if (!best || size > best_area) {
            best = viewport;
            best_area = size;
        }
    }
    if (best) {
        world.insert(*best, ev::ViewportCameraBinding{ev::Direct{free}});
        return;
    }
    // Dereferenced without a test below: the caller has checked that the resource exists.
    auto commands = world.get_resource_mut<tarquen_editor::ViewerCommands>();
    if (!commands->show_at(viewport_showing(free), tarquen_editor::workspace::DockTarget{tarquen_editor::workspace::DockTarget::AutoSibling{}})) {
        vorrik_log::warn(kLogTarget, "failed to arrange a Viewport for the Free camera");
    }
}

}  // namespace

void arrange_viewports_after_scene_spawn(rp::World& world) {
    const std::optional<rp::Entity> free = only_system_camera(world);
    // Runs even when arranging is off. It must come before `show_free_camera`, or a viewport about
    // to resolve to the free camera would not count as showing it and a second one could be given
    // the same camera.
    resolve_following(free, world);
    const auto* options = world.get_resource<tarquen_editor::layout::ViewerLayoutOptions>();
    if (options == nullptr || !options->arrange_camera_viewports || !world.contains_resource<tarquen_editor::ViewerCommands>()) return;
    if (free) show_free_camera(*free, world);
}

// The observer receives only commands, so the function that needs the whole world is queued to run
// later.
void on_scene_spawned(rp::Trigger<event::SceneSpawnedEvent>, rp::Commands commands) {
    commands.queue_fn("zirivirid::ui::camera::arrange_viewports_after_scene_spawn", arrange_viewports_after_scene_spawn);
}

void on_layout_restored(rp::Trigger<tarquen_editor::event::LayoutRestored>, rp::Commands commands) {
    commands.queue_fn("zirivirid::ui::camera::arrange_viewports_after_scene_spawn", arrange_viewports_after_scene_spawn);
}

}  // namespace zirivirid::ui::camera
