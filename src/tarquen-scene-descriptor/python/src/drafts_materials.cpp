// The drafts and Python classes of materials and textures.

#include "tarquen_scene_descriptor/python/classes.hpp"
#include "tarquen_scene_descriptor/visual/material.hpp"
#include "tarquen_scene_descriptor/visual/texture.hpp"

namespace tarquen_scene_descriptor::pybindings {

TSD_DRAFT_MATERIALS(TSD_DRAFT_RECORD_HERE, TSD_DRAFT_ENUM_HERE)
TSD_DRAFT_MATERIALS(TSD_DEBUG_RECORD_HERE, TSD_PROPERTY_HERE)

}  // namespace tarquen_scene_descriptor::pybindings
