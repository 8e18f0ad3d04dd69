#pragma once

// Re-centring the orbit camera on the selection: F (on the frame it goes
// down) frames the selected entities' loaded meshes as the start view frames
// a scene (a perspective camera at `framing_distance` of their box's half
// diagonal, at least 0.05, from its centre); a selection without meshes, or
// an orthographic camera, moves the input camera's target focus to the
// middle of the selected entities and its target radius to twice their
// spread, at least 1. The `CameraAutoFocus` command sets a given focus and
// radius directly.
//
// PostUpdate, in `CameraInputSystemSet`:
// "render_toolkit::driver::auto_focus::handle_auto_focus".

#include <render_platform/app/plugin.hpp>
#include <render_platform/app/world.hpp>

#include <Eigen/Core>

namespace render_toolkit::driver::auto_focus {

/// Sets the first orbit camera's target focus and target radius (the
/// radius as given, no floor); nothing without an orbit camera.
struct CameraAutoFocus {
    Eigen::Vector3f focus = Eigen::Vector3f::Zero();
    float radius = 1.0f;

    void apply(render_platform::app::World& world);
};

void handle_auto_focus(render_platform::app::World& world);

class AutoFocusPlugin final : public render_platform::app::Plugin {
public:
    void build(render_platform::app::App& app) override;
};

}  // namespace render_toolkit::driver::auto_focus
