// The drafts and Python classes of the sensor set and its frame, joint, touch and subtree sensors.

#include "tarquen_scene_descriptor/python/classes.hpp"
#include "tarquen_scene_descriptor/sensor/frame.hpp"
#include "tarquen_scene_descriptor/sensor/sensor_set.hpp"

namespace tarquen_scene_descriptor::pybindings {

TSD_DRAFT_FRAME_SENSORS(TSD_DRAFT_RECORD_HERE, TSD_DRAFT_ENUM_HERE)
TSD_DRAFT_FRAME_SENSORS(TSD_DEBUG_RECORD_HERE, TSD_PROPERTY_HERE)

}  // namespace tarquen_scene_descriptor::pybindings
