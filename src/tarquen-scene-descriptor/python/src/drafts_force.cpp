// The drafts and Python classes of ranges, inertias and force models.

#include "tarquen_scene_descriptor/force.hpp"
#include "tarquen_scene_descriptor/physics.hpp"
#include "tarquen_scene_descriptor/python/classes.hpp"

namespace tarquen_scene_descriptor::pybindings {

TSD_DRAFT_FORCE(TSD_DRAFT_RECORD_HERE, TSD_DRAFT_ENUM_HERE)
TSD_DRAFT_FORCE(TSD_DEBUG_RECORD_HERE, TSD_PROPERTY_HERE)

}  // namespace tarquen_scene_descriptor::pybindings
