#pragma once

// What the camera selector and the viewport arrangement share.

#include <render_platform/app/entity.hpp>
#include <render_platform/app/world.hpp>
#include <tarquen_editor/layout.hpp>

#include <optional>
#include <string_view>

namespace zirivirid::ui::camera {

inline constexpr std::string_view kLogTarget = "zirivirid::ui::camera";

/// The free camera: the entity with `SystemCamera` when there is exactly one.
std::optional<render_platform::app::Entity> only_system_camera(render_platform::app::World& world);

/// A single viewport bound directly to `camera`.
tarquen_editor::layout::ViewerLayout viewport_showing(render_platform::app::Entity camera);

}  // namespace zirivirid::ui::camera
