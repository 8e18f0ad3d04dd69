// The drafts and Python classes of contact and lidar sensors.

#include "tarquen_scene_descriptor/python/classes.hpp"
#include "tarquen_scene_descriptor/sensor/contact.hpp"
#include "tarquen_scene_descriptor/sensor/lidar.hpp"

namespace tarquen_scene_descriptor::pybindings {

TSD_DRAFT_CONTACT_LIDAR(TSD_DRAFT_RECORD_HERE, TSD_DRAFT_ENUM_HERE)
TSD_DRAFT_CONTACT_LIDAR(TSD_DEBUG_RECORD_HERE, TSD_PROPERTY_HERE)

}  // namespace tarquen_scene_descriptor::pybindings
