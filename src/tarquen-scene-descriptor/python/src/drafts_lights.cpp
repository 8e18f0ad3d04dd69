// The drafts and Python classes of lights.

#include "tarquen_scene_descriptor/python/classes.hpp"
#include "tarquen_scene_descriptor/visual/light.hpp"

namespace tarquen_scene_descriptor::pybindings {

TSD_DRAFT_LIGHTS(TSD_DRAFT_RECORD_HERE, TSD_DRAFT_ENUM_HERE)
TSD_DRAFT_LIGHTS(TSD_DEBUG_RECORD_HERE, TSD_PROPERTY_HERE)

}  // namespace tarquen_scene_descriptor::pybindings
