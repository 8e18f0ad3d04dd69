// The drafts and Python classes of geometries and sites.

#include "tarquen_scene_descriptor/multibody/geom.hpp"
#include "tarquen_scene_descriptor/multibody/site.hpp"
#include "tarquen_scene_descriptor/python/classes.hpp"

namespace tarquen_scene_descriptor::pybindings {

TSD_DRAFT_GEOMETRY(TSD_DRAFT_RECORD_HERE, TSD_DRAFT_ENUM_HERE)
TSD_DRAFT_GEOMETRY(TSD_DEBUG_RECORD_HERE, TSD_PROPERTY_HERE)

}  // namespace tarquen_scene_descriptor::pybindings
