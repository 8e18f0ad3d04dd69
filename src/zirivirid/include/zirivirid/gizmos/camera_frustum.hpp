#pragma once

// The frustums of scene cameras as debug lines.

#include <zirivirid/gizmos/settings.hpp>

#include <render_platform/app/query.hpp>
#include <render_platform/app/system_param.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/render/camera.hpp>
#include <render_platform/render/gizmos.hpp>
#include <render_platform/render/projection.hpp>
#include <render_toolkit/spawn/camera.hpp>

namespace zirivirid::gizmos::camera_frustum {

/// Perspective cameras: the near face, the face at `frustum_depth_percent`
/// of the depth range and the four edges between; orthographic cameras:
/// their area at depth 0. The system camera is left out.
void camera_frustum_gizmos(
    render_platform::app::ResMut<render_platform::render::Gizmos> gizmos,
    render_platform::app::Res<GizmosSettings> settings,
    render_platform::app::Query<const render_platform::app::GlobalTransform, const render_platform::render::Projection,
                                render_platform::app::With<render_platform::render::Camera3d>,
                                render_platform::app::Without<render_toolkit::spawn::camera::SystemCamera>>
        cameras);

}  // namespace zirivirid::gizmos::camera_frustum
