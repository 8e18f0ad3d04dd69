// The drafts and Python classes of cameras and render settings.

#include "tarquen_scene_descriptor/camera.hpp"
#include "tarquen_scene_descriptor/free_camera.hpp"
#include "tarquen_scene_descriptor/python/classes.hpp"
#include "tarquen_scene_descriptor/visual/probe.hpp"
#include "tarquen_scene_descriptor/visual/settings.hpp"
#include "tarquen_scene_descriptor/visual/ssgi.hpp"

namespace tarquen_scene_descriptor::pybindings {

TSD_DRAFT_CAMERAS(TSD_DRAFT_RECORD_HERE, TSD_DRAFT_ENUM_HERE)
TSD_DRAFT_CAMERAS(TSD_DEBUG_RECORD_HERE, TSD_PROPERTY_HERE)

}  // namespace tarquen_scene_descriptor::pybindings
