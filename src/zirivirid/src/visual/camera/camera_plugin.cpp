/*
 * Keeps cameras that draw into images in step with their enabled flag, and reports which of those
 * images are on show in the interface. Both systems run in PostUpdate. Window cameras are left out
 * of the first one, because their activity depends on the viewport that owns them.
 */
#include <zirivirid/visual/camera/camera.hpp>

#include <zirivirid/widget/ui.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/main_schedule.hpp>
#include <render_platform/app/query.hpp>
#include <render_platform/app/schedule.hpp>
#include <render_platform/app/system.hpp>
#include <render_platform/render/camera.hpp>
#include <render_platform/render/target_reads.hpp>
#include <render_toolkit/driver/orbit_controller.hpp>

#include <variant>

namespace zirivirid::visual::camera {

namespace app = render_platform::app;
namespace rr = render_platform::render;

void sync_non_window_camera_outputs(app::World& world) {
    for (auto [camera, enabled] : world.query<rr::Camera, const CameraEnabled,
                                              app::Without<render_toolkit::spawn::camera::WindowCamera>>()) {
        // An enabled camera without an image target still ends up inactive here, since it has
        // nothing of its own to draw into.
        const bool wanted = enabled.value && std::holds_alternative<rr::ImageTarget>(camera.read().target);
        // The value is compared through `read()` first, so a camera that already has the wanted
        // state is not written and not marked as changed.
        if (camera.read().is_active != wanted) camera->is_active = wanted;
    }
}

void read_shown_camera_targets(app::World& world) {
    auto reads = world.get_resource_mut<rr::TargetReads>();
    if (!reads) return;
    for (const widget::CameraViewportNode& node : world.query<const widget::CameraViewportNode>()) {
        const rr::Camera* camera = world.get<rr::Camera>(node.camera);
        const auto* image = camera != nullptr ? std::get_if<rr::ImageTarget>(&camera->target) : nullptr;
        // Nodes whose camera is gone or draws to a window add nothing. Two nodes showing one
        // camera add its image twice. The push bypasses change detection, so it does not flag the
        // resource as changed.
        if (image != nullptr) reads.bypass_change_detection().images.push_back(image->image.id());
    }
}

void MultibodyCameraPlugin::build(app::App& app) {
    // Written by the viewport sync of windowed runs.
    if (!app.world().contains_resource<render_toolkit::driver::orbit_controller::ActiveCameraData>()) {
        app.world().init_resource<render_toolkit::driver::orbit_controller::ActiveCameraData>();
    }
    app.add_systems(app::PostUpdate{},
                    app::system("zirivirid::visual::camera::sync_non_window_camera_outputs", &sync_non_window_camera_outputs)
                        .before("render_toolkit::driver::camera_input::CameraInputSystemSet"));
    app.add_systems(app::PostUpdate{}, app::system("zirivirid::visual::camera::read_shown_camera_targets", &read_shown_camera_targets));
}

}  // namespace zirivirid::visual::camera
