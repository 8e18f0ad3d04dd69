// The drafts and Python classes of equality constraints and tendons.

#include "tarquen_scene_descriptor/constraint.hpp"
#include "tarquen_scene_descriptor/python/classes.hpp"
#include "tarquen_scene_descriptor/tendon.hpp"

namespace tarquen_scene_descriptor::pybindings {

TSD_DRAFT_CONSTRAINTS(TSD_DRAFT_RECORD_HERE, TSD_DRAFT_ENUM_HERE)
TSD_DRAFT_CONSTRAINTS(TSD_DEBUG_RECORD_HERE, TSD_PROPERTY_HERE)

}  // namespace tarquen_scene_descriptor::pybindings
