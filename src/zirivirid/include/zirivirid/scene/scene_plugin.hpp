#pragma once

// The resources scene spawning relies on, and the marker of scenes whose
// visuals follow the simulation.

#include <render_platform/app/app.hpp>

#include <cstddef>

namespace zirivirid::scene {

/// A spawned scene whose visuals follow world `world` of the simulation.
struct SyncSceneVisualFromPhysics {
    std::size_t world = 0;
};

/// The simulation resource and `RenderWorld` (each when absent), the texture
/// loader, the keyframe observer and, unless `disable_file_drop`, the
/// drag-and-drop plug-in.
class MultibodyScenePlugin final : public render_platform::app::Plugin {
public:
    explicit MultibodyScenePlugin(bool disable_file_drop = false) : disable_file_drop(disable_file_drop) {}
    void build(render_platform::app::App& app) override;

    bool disable_file_drop;
};

}  // namespace zirivirid::scene
