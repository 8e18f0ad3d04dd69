#pragma once

// What both camera kinds are built from.

#include <zirivirid/visual/camera/camera.hpp>

#include <render_platform/render/projection.hpp>

namespace zirivirid::visual::camera::detail {

using CameraRecord = rararerud::plugins::camera::Camera;

/// 0.001 without near clipping, else the record's `znear`, else the factor
/// times the extent.
float near_plane(const CameraRecord& record, const ShareCameraSetting& setting);

/// The record's `zfar` when positive, else the factor times the extent.
float far_plane(const CameraRecord& record, const ShareCameraSetting& setting);

/// The default orthographic projection for an orthographic record, else a
/// perspective one of the record's field of view, `near` and `far`.
render_platform::render::Projection projection_of(const CameraRecord& record, float near, float far);

/// The effects both kinds share, queued in order on `camera`: tone mapping,
/// ambient occlusion, transparency, global illumination.
void insert_shared_effects(render_platform::app::EntityCommands& camera, const ShareCameraSetting& setting);

/// HDR, no MSAA, history-reset anti-aliasing and the four prepasses.
void insert_view_passes(render_platform::app::EntityCommands& camera);

/// The image-based light, when the setting has one.
void insert_environment_light(render_platform::app::EntityCommands& camera, const ShareCameraSetting& setting);

}  // namespace zirivirid::visual::camera::detail
