/*
 * Creates and updates viewports that show a camera of a simulated world, and records their
 * entities by widget id. A failure for one widget is logged with the world and camera asked for,
 * and does not stop the frame.
 */
#include <vorrik_render/widget/camera_vp.hpp>
#include <vorrik_render/widget/widgets.hpp>

#include "log_target.hpp"

#include <zirivirid/widget/camera_viewport.hpp>

#include <vorrik_log/log.hpp>
#include <vorrik_utils/error.hpp>

namespace vorrik_render::widget::camera_vp {

namespace {

namespace rp = render_platform::app;

zirivirid::widget::CameraViewport app_viewport(const CameraViewport& viewport) {
    return {to_ui_rect(viewport.layout), viewport.sim_world_index, viewport.camera_index};
}

}  // namespace

void create_widget(rp::World& world, const CameraViewport& viewport, WidgetId id) {
    // A world or camera that names nothing cannot be shown; the service goes on.
    try {
        const rp::Entity entity = zirivirid::widget::create_camera_viewport(world, app_viewport(viewport));
        // Reached only when the creation succeeded, so a failed one records no entity, and later
        // updates for that id find nothing new to change.
        world.resource_mut<WidgetEntityMap>()->entities.insert_or_assign(id, entity);
    } catch (const vorrik_utils::Error& error) {
        vorrik_log::warn(kLogTarget, "Camera viewport {} not created: {} (sim world {}, camera {})", id.debug(),
                         error.what(), viewport.sim_world_index, viewport.camera_index);
    }
}

void update_widget(rp::World& world, const CameraViewport& viewport, WidgetId id) {
    const auto& entities = world.resource<WidgetEntityMap>().entities;
    const auto found = entities.find(id);
    // An id may be unknown or have no entity; either way the update is dropped without a log line.
    if (found == entities.end() || !found->second) return;
    try {
        zirivirid::widget::update_camera_viewport(world, *found->second, app_viewport(viewport));
    } catch (const vorrik_utils::Error& error) {
        // The entity stays in the map, so a later update with a valid camera can still succeed.
        vorrik_log::warn(kLogTarget, "Camera viewport {} not updated: {} (sim world {}, camera {})", id.debug(),
                         error.what(), viewport.sim_world_index, viewport.camera_index);
    }
}

}  // namespace vorrik_render::widget::camera_vp
