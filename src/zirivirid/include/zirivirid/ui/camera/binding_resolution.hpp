#pragma once

// Which camera a viewport shows: `Free` follows the system camera and
// `Indexed` a scene's camera by position. A changed binding is written back
// resolved, which counts as a change once more and then settles.

#include <zirivirid/render/render_world.hpp>
#include <zirivirid/visual/scene_visualization.hpp>

#include <tarquen_editor/viewport.hpp>

#include <render_platform/app/commands.hpp>
#include <render_platform/app/query.hpp>
#include <render_platform/app/system.hpp>
#include <render_platform/app/system_param.hpp>
#include <render_toolkit/spawn/camera.hpp>

#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace zirivirid::ui::camera {

inline constexpr std::string_view kResolveBindingsSystem = "zirivirid::ui::camera::resolve_changed_viewport_camera_bindings";

/// The camera `binding` should show: none for `Unbound` and `Direct`, the
/// one system camera for `Free`, camera `camera_index` of scene
/// `scene_index` of `scenes` for `Indexed`; none for an index out of range
/// or a scene whose `visualization_of` is null.
std::optional<render_platform::app::Entity> binding_target(
    const tarquen_editor::viewport::ViewportCameraBinding& binding, std::optional<render_platform::app::Entity> system_camera,
    std::span<const render_platform::app::Entity> scenes,
    const std::function<const scene::SceneVisualization*(render_platform::app::Entity)>& visualization_of);

/// `binding` with the camera it follows (`Free` or `Indexed`) resolved to
/// `target`; other bindings are returned as they are.
tarquen_editor::viewport::ViewportCameraBinding resolved_to(tarquen_editor::viewport::ViewportCameraBinding binding,
                                                            render_platform::app::Entity target);

/// Re-inserts every changed binding whose target differs from its
/// `resolved` camera; a binding without a target keeps its old one.
void resolve_changed_viewport_camera_bindings(
    render_platform::app::Commands commands,
    render_platform::app::Query<render_platform::app::Entity, const tarquen_editor::viewport::ViewportCameraBinding,
                                render_platform::app::Changed<tarquen_editor::viewport::ViewportCameraBinding>>
        changed,
    std::optional<render_platform::app::Res<render::RenderWorld>> render_world,
    render_platform::app::Query<const scene::SceneVisualization> scenes,
    render_platform::app::Query<render_platform::app::Entity, render_platform::app::With<render_toolkit::spawn::camera::SystemCamera>>
        system_cameras);

}  // namespace zirivirid::ui::camera
