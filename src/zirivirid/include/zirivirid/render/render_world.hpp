#pragma once

// What the last spawn put on screen: the scene roots in entry order and the
// main camera, when it is a scene camera.

#include <render_platform/app/entity.hpp>
#include <render_platform/app/world.hpp>

#include <cstddef>
#include <optional>
#include <vector>

namespace zirivirid::render {

/// A scene camera: the scene's position among the roots, the camera's
/// position in that scene's camera list.
struct MainCameraIndex {
    std::size_t scene_index = 0;
    std::size_t camera_index = 0;

    /// The camera entity; "invalid scene entity" (`vorrik_utils::Error`) for
    /// an index beyond the scenes or their cameras, or a root without visuals.
    render_platform::app::Entity get_entity(const std::vector<render_platform::app::Entity>& scenes,
                                            const render_platform::app::World& world) const;

    friend bool operator==(const MainCameraIndex&, const MainCameraIndex&) = default;
};

struct RenderWorld {
    /// None: the system camera.
    std::optional<MainCameraIndex> main_camera;
    std::vector<render_platform::app::Entity> scenes;
};

}  // namespace zirivirid::render
