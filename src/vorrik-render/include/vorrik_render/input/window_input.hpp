#pragma once

// What the service reports of its window every frame: the held and changed
// keys and mouse buttons, the ray under a fresh left click, and the
// inspector's clicks and toggles.

#include <vorrik_render/input/input.hpp>
#include <vorrik_render/msg.hpp>

#include <render_platform/app/world.hpp>

#include <array>
#include <optional>

namespace vorrik_render::input {

/// The world-space ray through `cursor` (window pixels; none counts as (0, 0))
/// of the one active 3-D camera drawing into the window; none with no such
/// camera or several. A perspective ray starts at the camera.
std::optional<MouseRay> window_mouse_ray(render_platform::app::World& world, std::optional<std::array<double, 2>> cursor);

/// Sends the frame's keyboard and mouse-button state, the ray of a new left
/// click, and the editor's inspector events of the frame (with the editor),
/// when the world has a window.
void send_window_input(render_platform::app::World& world, render_platform::app::channel::Sender<msg::EventPtr>& events);

}  // namespace vorrik_render::input
