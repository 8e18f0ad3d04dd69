// The readers of actuators, equality constraints and tendons.

#include "readers.hpp"

#include "tarquen_scene_descriptor/actuator.hpp"
#include "tarquen_scene_descriptor/constraint.hpp"
#include "tarquen_scene_descriptor/tendon.hpp"

namespace tarquen_scene_descriptor::io {

TSD_ACTUATION_RECORDS(TSD_READER_HERE)

}  // namespace tarquen_scene_descriptor::io
