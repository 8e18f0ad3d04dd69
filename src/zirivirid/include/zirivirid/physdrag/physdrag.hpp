#pragma once

// Pulling a link of the first world with the mouse: Ctrl + left press casts
// the system camera's ray through the pointer and picks the link it hits;
// while the button is held the pointer's ray meets the plane through the
// grab point facing the camera (as it was posed at the press), and that
// point is the target the simulation's pick-drag rows pull the link to.
// Releasing the button or Ctrl ends the drag.
//
// Update, chained, only while the editor exists and plays:
// "zirivirid::physdrag::desktop_drag_input_system",
// "zirivirid::physdrag::desktop_drag_update_system",
// "zirivirid::physdrag::phys_drag_system".

#include <rararerud/rararerud.hpp>
#include <render_platform/app/event.hpp>
#include <render_platform/app/plugin.hpp>
#include <render_platform/app/query.hpp>
#include <render_platform/app/system_param.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/render/camera.hpp>
#include <render_platform/render/gizmos.hpp>
#include <render_platform/render/projection.hpp>
#include <render_platform/window/input_state.hpp>
#include <render_toolkit/spawn/camera.hpp>
#include <tarquen_editor/editor.hpp>

#include <Eigen/Core>

#include <optional>
#include <string_view>

namespace zirivirid::physdrag {

inline constexpr std::string_view kLogTarget = "zirivirid::physdrag";

/// A resource.
struct PhysDragger {
    /// World coordinates; set from the drag's first target until it ends.
    std::optional<Eigen::Vector3f> target;
    /// The pick ray's length.
    float pick_distance = 100.0f;
    bool show_markers = true;
};

/// A resource: the drag in progress.
struct DesktopDragState {
    /// The system camera's pose at the press; the drag plane and the
    /// pointer's rays keep to it while the camera moves.
    render_platform::app::GlobalTransform drag_pose;
    /// Where the pick ray hit, world coordinates.
    Eigen::Vector3f grab_point = Eigen::Vector3f::Zero();
    bool dragging = false;
};

/// A message: the drag's new target, world coordinates.
struct DragTargetEvent {
    Eigen::Vector3f point = Eigen::Vector3f::Zero();
};

using PrimaryWindows = render_platform::app::Query<const render_platform::window::WindowState,
                                                   render_platform::app::With<render_platform::window::PrimaryWindowMarker>>;
using SystemCameras =
    render_platform::app::Query<const render_platform::render::Camera, const render_platform::render::Projection,
                                const render_platform::app::GlobalTransform, render_platform::app::With<render_toolkit::spawn::camera::SystemCamera>>;

/// Starts a drag on Ctrl + left press over a link; ends it on the left
/// button's or Ctrl's release.
void desktop_drag_input_system(render_platform::app::Res<render_platform::window::MouseInput> buttons,
                               render_platform::app::Res<render_platform::window::KeyboardInput> keys, PrimaryWindows windows,
                               SystemCameras cameras, render_platform::app::ResMut<PhysDragger> dragger,
                               render_platform::app::ResMut<DesktopDragState> drag, render_platform::app::ResMut<rararerud::rararerud::RarareRud> sim);

/// While dragging, sends where the pointer's ray meets the drag plane.
void desktop_drag_update_system(render_platform::app::Res<DesktopDragState> drag, PrimaryWindows windows, SystemCameras cameras,
                                render_platform::app::EventWriter<DragTargetEvent> targets);

/// Takes the last target into the first world's pick-drag data and draws
/// the grab point, the target and the line between them.
void phys_drag_system(render_platform::app::EventReader<DragTargetEvent> targets, render_platform::app::ResMut<PhysDragger> dragger,
                      render_platform::app::ResMut<DesktopDragState> drag, render_platform::app::ResMut<rararerud::rararerud::RarareRud> sim,
                      std::optional<render_platform::app::ResMut<render_platform::render::Gizmos>> gizmos);

class PhysDragPlugin final : public render_platform::app::Plugin {
public:
    void build(render_platform::app::App& app) override;
};

}  // namespace zirivirid::physdrag
