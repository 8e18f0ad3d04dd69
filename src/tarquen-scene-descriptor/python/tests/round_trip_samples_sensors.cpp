// The round-trip samples of the frame, contact and lidar sensors.

#include "round_trip_samples.hpp"

#include "tarquen_scene_descriptor/sensor/contact.hpp"
#include "tarquen_scene_descriptor/sensor/frame.hpp"
#include "tarquen_scene_descriptor/sensor/lidar.hpp"
#include "tarquen_scene_descriptor/sensor/sensor_set.hpp"

namespace tarquen_scene_descriptor::pybindings::round_trip {

TSD_DRAFT_FRAME_SENSORS(TSD_ROUND_TRIP_HERE, TSD_ROUND_TRIP_HERE)
TSD_DRAFT_CONTACT_LIDAR(TSD_ROUND_TRIP_HERE, TSD_ROUND_TRIP_HERE)

}  // namespace tarquen_scene_descriptor::pybindings::round_trip
