#pragma once

// Picture-in-picture views of one scene camera inside the window.

#include <zirivirid/widget/ui.hpp>

#include <render_platform/app/world.hpp>

#include <cstddef>

namespace zirivirid::widget {

/// The render client's description of a camera-viewport widget.
struct CameraViewport {
    UiRect rect;
    std::size_t scene_index = 0;
    std::size_t camera_index = 0;
};

/// A bordered node showing the described camera, drawn on the main camera.
/// Throws `vorrik_utils::Error` "failed to get sensor camera" or "failed to
/// find selected main camera".
render_platform::app::Entity create_camera_viewport(render_platform::app::World& world, const CameraViewport& viewport);

/// New lengths and camera for `widget`; a widget without its nodes is left
/// alone. Throws "failed to get sensor camera".
void update_camera_viewport(render_platform::app::World& world, render_platform::app::Entity widget,
                            const CameraViewport& viewport);

}  // namespace zirivirid::widget
