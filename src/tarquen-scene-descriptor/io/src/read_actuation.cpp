// The readers of actuators, equality constraints and tendons.

#include "readers.hpp"

namespace tarquen_scene_descriptor::io {

TSD_ACTUATION_RECORDS(TSD_READER_HERE)

}  // namespace tarquen_scene_descriptor::io
