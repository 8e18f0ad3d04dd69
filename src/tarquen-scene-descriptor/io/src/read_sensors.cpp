// The readers of sensors.

#include "readers.hpp"

#include "tarquen_scene_descriptor/sensor/contact.hpp"
#include "tarquen_scene_descriptor/sensor/frame.hpp"
#include "tarquen_scene_descriptor/sensor/lidar.hpp"
#include "tarquen_scene_descriptor/sensor/sensor_set.hpp"

namespace tarquen_scene_descriptor::io {

// Expands to the compiled readers that the extern declarations in readers.hpp promise, so the
// sensor headers must come first.
TSD_SENSOR_RECORDS(TSD_READER_HERE)

}  // namespace tarquen_scene_descriptor::io
