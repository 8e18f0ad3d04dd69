#pragma once

// Light probes: an entity with `LightProbe`, `EnvironmentMapLight` and a
// `GlobalTransform` lights the meshes inside the unit cube its transform
// places with its own maps and intensity, in place of the camera's
// environment map light. Where cubes overlap, the probe whose centre is
// nearest to the shaded point lights it; within `LIGHT_PROBE_BLEND_BAND` of
// the cube's side inside its faces the probe fades linearly into the
// camera's environment (black without one). A view takes the
// `MAX_LIGHT_PROBES` probes nearest to its camera.

#include <render_platform/app/world.hpp>

#include <cstddef>

namespace render_platform::render {

inline constexpr std::size_t MAX_LIGHT_PROBES = 4;
/// Of the cube's side, in the probe's own frame along each axis.
inline constexpr float LIGHT_PROBE_BLEND_BAND = 0.1f;

/// Whether the view of `camera` is lit by environment maps: its own
/// `EnvironmentMapLight` or a light probe's.
bool lit_by_environment(app::World& world, app::Entity camera);

}  // namespace render_platform::render
