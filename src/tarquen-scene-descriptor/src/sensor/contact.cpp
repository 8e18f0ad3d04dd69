/*
 * Checks that a contact sensor's max_num lies between 1 and the limit, both included, and
 * otherwise returns a message with the value.
 */
#include "tarquen_scene_descriptor/sensor/contact.hpp"

#include <fmt/format.h>

namespace tarquen_scene_descriptor::sensor {

std::optional<std::string> ContactSensor::validate() const {
    if (max_num < 1 || max_num > kMaxContactSensorContacts) {
        return fmt::format("max_num must be between 1 and {}, got {}", kMaxContactSensorContacts, max_num);
    }
    return std::nullopt;
}

}  // namespace tarquen_scene_descriptor::sensor
