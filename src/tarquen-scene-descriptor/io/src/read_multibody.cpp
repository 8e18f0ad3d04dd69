// The readers of the link tree and the items on its links.

#include "readers.hpp"

#include "tarquen_scene_descriptor/multibody/geom.hpp"
#include "tarquen_scene_descriptor/multibody/link.hpp"
#include "tarquen_scene_descriptor/multibody/site.hpp"

namespace tarquen_scene_descriptor::io {

TSD_MULTIBODY_RECORDS(TSD_READER_HERE)

}  // namespace tarquen_scene_descriptor::io
