// The readers of simulation options and force models.

#include "readers.hpp"

#include "tarquen_scene_descriptor/coacd.hpp"
#include "tarquen_scene_descriptor/force.hpp"
#include "tarquen_scene_descriptor/physics.hpp"

namespace tarquen_scene_descriptor::io {

TSD_PHYSICS_RECORDS(TSD_READER_HERE)

}  // namespace tarquen_scene_descriptor::io
