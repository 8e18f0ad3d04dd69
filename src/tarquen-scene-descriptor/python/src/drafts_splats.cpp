// The drafts and Python classes of Gaussian splats and clouds.

#include "tarquen_scene_descriptor/python/classes.hpp"
#include "tarquen_scene_descriptor/visual/gaussian_splat.hpp"

namespace tarquen_scene_descriptor::pybindings {

TSD_DRAFT_SPLATS(TSD_DRAFT_RECORD_HERE, TSD_DRAFT_ENUM_HERE)
TSD_DRAFT_SPLATS(TSD_DEBUG_RECORD_HERE, TSD_PROPERTY_HERE)

}  // namespace tarquen_scene_descriptor::pybindings
