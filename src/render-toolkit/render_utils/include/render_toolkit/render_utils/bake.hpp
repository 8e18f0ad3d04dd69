#pragma once

// Light probes of baked environment maps.

#include <render_platform/app/commands.hpp>
#include <render_platform/app/entity.hpp>
#include <render_platform/app/handle.hpp>
#include <render_platform/render/image.hpp>

#include <Eigen/Core>

namespace render_toolkit::render_utils::bake {

/// Queues a parentless light probe lit by the two maps at `intensity`: its
/// transform places the probe's unit cube at `position`, scaled by `scale`,
/// unrotated.
render_platform::app::Entity spawn_probe(render_platform::app::Commands& commands,
                                         const render_platform::app::Handle<render_platform::render::Image>& diffuse_map,
                                         const render_platform::app::Handle<render_platform::render::Image>& specular_map,
                                         const Eigen::Vector3f& position, const Eigen::Vector3f& scale, float intensity);

}  // namespace render_toolkit::render_utils::bake
