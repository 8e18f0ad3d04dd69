#pragma once

#include <vector>

namespace rararerud_sensors::low::data {

/// One world's sensor readings: batch i owns the values from its offset in
/// the sensor model on.
struct SensorData {
    std::vector<float> values;
};

}  // namespace rararerud_sensors::low::data
