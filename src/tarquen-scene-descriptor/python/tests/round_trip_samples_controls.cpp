// The round-trip samples of actuators, equality constraints, tendons and the asset catalog.

#include "round_trip_samples.hpp"

#include "tarquen_scene_descriptor/actuator.hpp"
#include "tarquen_scene_descriptor/assets/asset_specs.hpp"
#include "tarquen_scene_descriptor/assets/hfield.hpp"
#include "tarquen_scene_descriptor/assets/mesh_asset.hpp"
#include "tarquen_scene_descriptor/assets/mesh_data.hpp"
#include "tarquen_scene_descriptor/constraint.hpp"
#include "tarquen_scene_descriptor/tendon.hpp"

namespace tarquen_scene_descriptor::pybindings::round_trip {

// Instantiates `sample`, `same` and `round_trip_changes` here for the types of these three groups.
// The shared header declares those instantiations `extern`, so a listed type that no unit expands
// with `TSD_ROUND_TRIP_HERE` leaves the test with unresolved symbols at link time.
TSD_DRAFT_ACTUATORS(TSD_ROUND_TRIP_HERE, TSD_ROUND_TRIP_HERE)
TSD_DRAFT_CONSTRAINTS(TSD_ROUND_TRIP_HERE, TSD_ROUND_TRIP_HERE)
TSD_DRAFT_ASSETS(TSD_ROUND_TRIP_HERE, TSD_ROUND_TRIP_HERE)

}  // namespace tarquen_scene_descriptor::pybindings::round_trip
