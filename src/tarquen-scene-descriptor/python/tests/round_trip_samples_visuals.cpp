// The round-trip samples of lights, materials, cameras and Gaussian splats.

#include "round_trip_samples.hpp"

#include "tarquen_scene_descriptor/camera.hpp"
#include "tarquen_scene_descriptor/free_camera.hpp"
#include "tarquen_scene_descriptor/visual/gaussian_splat.hpp"
#include "tarquen_scene_descriptor/visual/light.hpp"
#include "tarquen_scene_descriptor/visual/material.hpp"
#include "tarquen_scene_descriptor/visual/probe.hpp"
#include "tarquen_scene_descriptor/visual/settings.hpp"
#include "tarquen_scene_descriptor/visual/ssgi.hpp"
#include "tarquen_scene_descriptor/visual/texture.hpp"

namespace tarquen_scene_descriptor::pybindings::round_trip {

// Compiles the sampling, comparison and round trip for the types of these four groups, so the test
// itself only links against them. The headers included above have to supply complete types,
// because `sample` builds values of each type and `same` reads their fields or values.
TSD_DRAFT_LIGHTS(TSD_ROUND_TRIP_HERE, TSD_ROUND_TRIP_HERE)
TSD_DRAFT_MATERIALS(TSD_ROUND_TRIP_HERE, TSD_ROUND_TRIP_HERE)
TSD_DRAFT_CAMERAS(TSD_ROUND_TRIP_HERE, TSD_ROUND_TRIP_HERE)
TSD_DRAFT_SPLATS(TSD_ROUND_TRIP_HERE, TSD_ROUND_TRIP_HERE)

}  // namespace tarquen_scene_descriptor::pybindings::round_trip
