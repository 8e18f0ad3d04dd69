// The readers of simulation options and force models.

#include "readers.hpp"

namespace tarquen_scene_descriptor::io {

TSD_PHYSICS_RECORDS(TSD_READER_HERE)

}  // namespace tarquen_scene_descriptor::io
