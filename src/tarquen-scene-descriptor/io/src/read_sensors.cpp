// The readers of sensors.

#include "readers.hpp"

namespace tarquen_scene_descriptor::io {

TSD_SENSOR_RECORDS(TSD_READER_HERE)

}  // namespace tarquen_scene_descriptor::io
