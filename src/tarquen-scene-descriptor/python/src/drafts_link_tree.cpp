// The drafts and Python classes of the link tree.

#include "tarquen_scene_descriptor/multibody/link.hpp"
#include "tarquen_scene_descriptor/python/classes.hpp"

namespace tarquen_scene_descriptor::pybindings {

TSD_DRAFT_LINK_TREE(TSD_DRAFT_RECORD_HERE, TSD_DRAFT_ENUM_HERE)
TSD_DRAFT_LINK_TREE(TSD_DEBUG_RECORD_HERE, TSD_PROPERTY_HERE)

}  // namespace tarquen_scene_descriptor::pybindings
