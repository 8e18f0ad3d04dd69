#pragma once

// The options of one scene load or spawn, carried from the command to the
// spawn and the visuals.

#include <Eigen/Core>

#include <vector>

namespace zirivirid::io {

/// One scene of a spawn.
struct SceneInstanceSettings {
    /// Translation of the scene's visuals.
    Eigen::Vector3f offset = Eigen::Vector3f::Zero();
    /// The scene gets a simulated world whose poses its visuals follow.
    bool simulate = true;
    bool spawn_cameras = true;
    bool spawn_lights = true;
    bool show_infinite_plane = true;
};

struct SceneLoadingSettings {
    /// One scene per entry, in order; by default one at the origin.
    std::vector<SceneInstanceSettings> instances{SceneInstanceSettings{}};
    /// Also forced above 100 scenes.
    bool simplify_render_mesh = false;
    bool enable_ssao = true;
    bool enable_ssgi = true;
    bool enable_oit = true;
    bool enable_shadow = true;
    /// Only the first scene spawns its lights, seen by every scene's cameras.
    bool share_lights_between_envs = true;
};

}  // namespace zirivirid::io
