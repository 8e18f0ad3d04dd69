// The drafts and Python classes of the link tree, its items and force models.

#include "tarquen_scene_descriptor/python/classes.hpp"

namespace tarquen_scene_descriptor::pybindings {

TSD_DRAFT_MULTIBODY(TSD_DRAFT_RECORD_HERE, TSD_DRAFT_ENUM_HERE)

}  // namespace tarquen_scene_descriptor::pybindings
