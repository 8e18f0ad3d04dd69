#pragma once

// Every sensor of a scene, one list per kind.

#include "tarquen_scene_descriptor/record_form.hpp"
#include "tarquen_scene_descriptor/sensor/contact.hpp"
#include "tarquen_scene_descriptor/sensor/frame.hpp"
#include "tarquen_scene_descriptor/sensor/lidar.hpp"
#include "vorrik_utils/fields.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tarquen_scene_descriptor::sensor {

/// Merges by appending every list of the other (the record rule of
/// `vorrik_utils::merge`), whatever the strategy.
struct SensorSet {
    std::vector<SubtreeSensor> subtree;
    std::vector<FrameSensor> frame;
    std::vector<JointSensor> joint;
    std::vector<TouchSensor> touch;
    std::vector<ContactSensor> contact;
    std::vector<LidarSensor> lidar;

    /// Empty, or the text of the first sensor that fails its own check.
    std::optional<std::string> validate() const;

    friend bool operator==(const SensorSet&, const SensorSet&) = default;
};
VORRIK_FIELDS(SensorSet, subtree, frame, joint, touch, contact, lidar)
constexpr RecordForm tsd_record_form(const SensorSet*) { return {.name = "SensorSet"}; }

}  // namespace tarquen_scene_descriptor::sensor
