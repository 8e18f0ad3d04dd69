// The readers of the asset catalog and its meshes and height fields.

#include "readers.hpp"

#include "tarquen_scene_descriptor/assets/asset_specs.hpp"
#include "tarquen_scene_descriptor/assets/hfield.hpp"
#include "tarquen_scene_descriptor/assets/mesh_asset.hpp"
#include "tarquen_scene_descriptor/assets/mesh_data.hpp"

namespace tarquen_scene_descriptor::io {

TSD_ASSET_RECORDS(TSD_READER_HERE)

}  // namespace tarquen_scene_descriptor::io
