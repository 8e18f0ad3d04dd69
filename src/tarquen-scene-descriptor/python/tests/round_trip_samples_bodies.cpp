// The round-trip samples of the simulation options, the link tree, geometry and force models.

#include "round_trip_samples.hpp"

#include "tarquen_scene_descriptor/coacd.hpp"
#include "tarquen_scene_descriptor/force.hpp"
#include "tarquen_scene_descriptor/multibody/geom.hpp"
#include "tarquen_scene_descriptor/multibody/link.hpp"
#include "tarquen_scene_descriptor/multibody/site.hpp"
#include "tarquen_scene_descriptor/physics.hpp"

namespace tarquen_scene_descriptor::pybindings::round_trip {

TSD_DRAFT_SIMULATE_OPTION(TSD_ROUND_TRIP_HERE, TSD_ROUND_TRIP_HERE)
TSD_DRAFT_LINK_TREE(TSD_ROUND_TRIP_HERE, TSD_ROUND_TRIP_HERE)
TSD_DRAFT_GEOMETRY(TSD_ROUND_TRIP_HERE, TSD_ROUND_TRIP_HERE)
TSD_DRAFT_FORCE(TSD_ROUND_TRIP_HERE, TSD_ROUND_TRIP_HERE)

}  // namespace tarquen_scene_descriptor::pybindings::round_trip
