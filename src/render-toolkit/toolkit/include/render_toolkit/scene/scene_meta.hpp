#pragma once

// The root component of one spawned scene instance. The number of entities
// carrying it is the instance count of the render layers.

#include <render_platform/app/asset_path.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/visibility.hpp>
#include <render_platform/app/world.hpp>

#include <Eigen/Core>

#include <optional>
#include <string>

namespace render_toolkit::scene {

struct SceneMeta {
    using Required = render_platform::app::Requires<render_platform::app::Transform, render_platform::app::InheritedVisibility>;

    /// The asset source of the scene file.
    render_platform::app::AssetSourceId source;
    /// The scene path as text, when the model carries one.
    std::optional<std::string> path;
    /// Left absent by scene spawning.
    std::optional<std::string> label;
    /// The render offset of the instance.
    Eigen::Vector3f offset = Eigen::Vector3f::Zero();
    bool simulate = true;
    bool spawn_cameras = true;
    bool spawn_lights = true;
    bool show_infinite_plane = true;
};

}  // namespace render_toolkit::scene
