/*
 * Registers the gizmo settings, the draw cache and five drawing systems with the app, all of the
 * systems in the Update schedule.
 */
#include <zirivirid/gizmos/camera_frustum.hpp>
#include <zirivirid/gizmos/settings.hpp>

#include "systems.hpp"

#include <render_platform/app/main_schedule.hpp>

namespace zirivirid::gizmos {

void MultibodyGizmosPlugin::build(render_platform::app::App& app) {
    namespace rp = render_platform::app;
    // Each system below takes GizmosSettings as a parameter, and on_body_gizmos also takes the
    // cache, so both resources must exist when the systems run.
    app.init_resource<GizmosSettings>();
    app.init_resource<DrawGizmosCache>();
    app.add_systems(rp::Update{}, rp::system("zirivirid::gizmos::on_body_gizmos", detail::on_body_gizmos));
    app.add_systems(rp::Update{}, rp::system("zirivirid::gizmos::joint_gizmos", detail::joint_gizmos),
                    rp::system("zirivirid::gizmos::collider_gizmos", detail::collider_gizmos),
                    rp::system("zirivirid::gizmos::site_gizmos", detail::site_gizmos),
                    rp::system("zirivirid::gizmos::camera_frustum::camera_frustum_gizmos", camera_frustum::camera_frustum_gizmos));
}

}  // namespace zirivirid::gizmos
