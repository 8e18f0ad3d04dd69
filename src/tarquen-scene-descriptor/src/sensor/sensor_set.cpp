/*
 * Validates the contact sensors and then the lidar sensors of a set, returning the first failure
 * with the sensor's kind, name and index.
 */
#include "tarquen_scene_descriptor/sensor/sensor_set.hpp"

#include <fmt/format.h>

namespace tarquen_scene_descriptor::sensor {
namespace {

template <class Sensor>
std::optional<std::string> first_failure(std::string_view kind, const std::vector<Sensor>& sensors) {
    for (std::size_t i = 0; i < sensors.size(); ++i) {
        if (auto failure = sensors[i].validate()) {
            // An unnamed sensor adds nothing here and is found by its index. A named one reads
            // "Lidar sensor `front` at index 2: ...".
            const std::string name = sensors[i].name ? fmt::format(" `{}`", *sensors[i].name) : "";
            return fmt::format("{} sensor{} at index {}: {}", kind, name, i, *failure);
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> SensorSet::validate() const {
    if (auto failure = first_failure("Contact", contact)) return failure;
    return first_failure("Lidar", lidar);
}

}  // namespace tarquen_scene_descriptor::sensor
