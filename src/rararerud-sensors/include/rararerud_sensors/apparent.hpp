#pragma once

// The user-facing list of sensors: what each observes and where its values sit.

#include "rararerud_sensors/low/model.hpp"

#include <vorrik_utils/error.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace rararerud_sensors::apparent {

struct ApparentSensorObject {
    enum Kind : std::uint64_t { None = 0, Site = 1, Joint = 2, Link = 3, Geom = 4 };
    Kind kind = None;
    std::uint64_t index = 0;
};

enum class ApparentSensorKind : std::uint8_t { Frame = 0, Joint = 1, Touch = 2, Subtree = 3, Contact = 4, Lidar = 5 };

struct ApparentSensor {
    ApparentSensorObject object;
    std::optional<std::string> name;
    std::size_t batch_index = 0;
    std::size_t index_in_batch = 0;
    ApparentSensorKind kind = ApparentSensorKind::Frame;

    /// [start, end) of the sensor's values in `SensorData::values`.
    std::pair<std::size_t, std::size_t> value_range(const low::SensorModel& model) const;
};

/// An unknown sensor name.
class SensorNotFound : public vorrik_utils::Error {
public:
    using vorrik_utils::Error::Error;
};

/// A model component.
struct ApparentSensorModel {
    std::vector<ApparentSensor> sensors;
    /// A later sensor of the same name wins.
    std::unordered_map<std::string, std::size_t> name_to_index;

    /// The sensors named, in order; "sensor '{}' not found" (`SensorNotFound`) for an unknown name.
    std::vector<const ApparentSensor*> find_by_names(std::span<const std::string> names) const;
};

}  // namespace rararerud_sensors::apparent
