#pragma once

// The settings and images of the flat-colour environment light.

#include <render_toolkit/modified_flag.hpp>

#include <render_platform/app/handle.hpp>
#include <render_platform/render/image.hpp>

#include <Eigen/Core>

namespace render_toolkit::simple_env {

/// A resource.
struct SimpleEnvConfig {
    /// Linear RGBA.
    Eigen::Vector4f color{0.0423f, 0.0423f, 0.0423f, 1.0f};
    float intensity = 2000.0f;
    bool enabled = false;
};

/// A resource: the diffuse and specular cube maps; placeholder handles by
/// default.
struct SimpleEnvResources {
    render_platform::app::Handle<render_platform::render::Image> diffuse;
    render_platform::app::Handle<render_platform::render::Image> specular;
};

/// A resource: raised to refill the cube maps; any change of the config raises it.
struct SimpleEnvModified : ModifiedFlag {
    using ModifiedFlag::ModifiedFlag;
};

/// On a 3D camera whose environment map light the simple environment added.
struct SimpleEnvLight {};

}  // namespace render_toolkit::simple_env
