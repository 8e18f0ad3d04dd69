// The readers of the asset catalog and its meshes and height fields.

#include "readers.hpp"

namespace tarquen_scene_descriptor::io {

TSD_ASSET_RECORDS(TSD_READER_HERE)

}  // namespace tarquen_scene_descriptor::io
