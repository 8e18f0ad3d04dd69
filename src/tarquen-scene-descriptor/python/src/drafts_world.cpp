// The drafts and Python classes of the world and its options.

#include "tarquen_scene_descriptor/python/classes.hpp"

namespace tarquen_scene_descriptor::pybindings {

TSD_DRAFT_WORLD(TSD_DRAFT_RECORD_HERE, TSD_DRAFT_ENUM_HERE)

}  // namespace tarquen_scene_descriptor::pybindings
