#pragma once

// Moves the focus of the application's orbit-controlled camera to a point.

#include <render_platform/app/world.hpp>

#include <Eigen/Core>

namespace render_toolkit::driver::auto_focus {

/// A command: queue it with `commands.queue(CameraAutoFocus{focus, radius})`.
struct CameraAutoFocus {
    /// World space.
    Eigen::Vector3f focus = Eigen::Vector3f::Zero();
    /// Goal distance from the focus.
    float radius = 1.0f;

    void apply(render_platform::app::World& world);
};

}  // namespace render_toolkit::driver::auto_focus
