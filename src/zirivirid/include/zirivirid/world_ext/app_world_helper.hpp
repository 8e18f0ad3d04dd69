#pragma once

// Finding and moving the application's cameras from outside its schedules
// (the render service's synchronisation).

#include <zirivirid/visual/scene_visualization.hpp>

#include <render_platform/app/world.hpp>

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <cstddef>
#include <optional>

namespace zirivirid::world_ext {

class AppWorldHelper {
public:
    explicit AppWorldHelper(render_platform::app::World& world) : world_(world) {}

    /// Nothing for an index beyond the scenes or a root without one.
    const scene::SceneVisualization* get_scene_visualization(std::size_t scene) const;
    /// The system camera, or the scene camera the main-camera index names.
    std::optional<render_platform::app::Entity> get_main_camera_entity() const;
    /// The one system camera; nothing for none or several.
    std::optional<render_platform::app::Entity> get_system_camera_entity() const;
    /// Either part may be left out; nothing without exactly one system camera.
    void set_system_camera_pose(const std::optional<Eigen::Vector3f>& position,
                                const std::optional<Eigen::Quaternionf>& rotation);
    /// Orbits the system camera around `look_at` (degrees; radius at least
    /// 0.05); nothing without exactly one orbiting system camera.
    void set_system_camera_view(const Eigen::Vector3f& look_at, float distance, float elevation, float azimuth);

private:
    render_platform::app::World& world_;
};

}  // namespace zirivirid::world_ext
