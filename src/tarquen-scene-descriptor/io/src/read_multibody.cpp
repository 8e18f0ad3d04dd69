// The readers of the link tree and the items on its links.

#include "readers.hpp"

namespace tarquen_scene_descriptor::io {

TSD_MULTIBODY_RECORDS(TSD_READER_HERE)

}  // namespace tarquen_scene_descriptor::io
