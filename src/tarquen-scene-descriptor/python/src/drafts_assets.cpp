// The drafts and Python classes of the asset catalog.

#include "tarquen_scene_descriptor/assets/asset_specs.hpp"
#include "tarquen_scene_descriptor/assets/hfield.hpp"
#include "tarquen_scene_descriptor/assets/mesh_asset.hpp"
#include "tarquen_scene_descriptor/assets/mesh_data.hpp"
#include "tarquen_scene_descriptor/python/classes.hpp"

namespace tarquen_scene_descriptor::pybindings {

TSD_DRAFT_ASSETS(TSD_DRAFT_RECORD_HERE, TSD_DRAFT_ENUM_HERE)
TSD_DRAFT_ASSETS(TSD_DEBUG_RECORD_HERE, TSD_PROPERTY_HERE)

}  // namespace tarquen_scene_descriptor::pybindings
