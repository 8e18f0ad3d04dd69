// The round-trip samples of the world, its collision pairs, statistics, compile options, keyframes and extensions.

#include "round_trip_samples.hpp"

#include "tarquen_scene_descriptor/world.hpp"

namespace tarquen_scene_descriptor::pybindings::round_trip {

TSD_DRAFT_WORLD(TSD_ROUND_TRIP_HERE, TSD_ROUND_TRIP_HERE)

}  // namespace tarquen_scene_descriptor::pybindings::round_trip
