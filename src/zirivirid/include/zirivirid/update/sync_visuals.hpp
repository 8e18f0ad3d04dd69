#pragma once

// Simulated poses onto the visual entities of the synced scenes. Only the
// transforms are written; propagation is left to the framework's post-update.

#include <rararerud/plugins/camera.hpp>
#include <render_platform/app/world.hpp>

#include <span>

namespace zirivirid::scene {
struct SceneVisualization;
}

namespace zirivirid::update {

/// Link poses into link transforms and camera poses into camera transforms
/// of every scene marked `SyncSceneVisualFromPhysics`. A scene whose marker,
/// visualization and world do not fit together is logged as an error and
/// skipped for the frame.
void sys_sync_visuals(render_platform::app::World& world);

/// Pose j onto camera entity j of `visualization`; a camera entity that is
/// gone is a warning. A camera list shorter than `poses` is an error and
/// nothing is written.
void sync_camera_pose_to_visual(const scene::SceneVisualization& visualization, render_platform::app::World& world,
                                std::span<const rararerud::plugins::camera::CameraPose> poses);

}  // namespace zirivirid::update
