/*
 * Applies a name change to sensors and to the objects they refer to. A sensor stores the names of
 * its site, joint or link as text, so these must receive the same prefix or suffix as the objects
 * themselves, or the references would no longer match. The overload for the whole set passes the
 * change on to its six groups.
 */
#include "tarquen_scene_descriptor/sensor/sensor_set.hpp"

#include <variant>

namespace tarquen_scene_descriptor::sensor {

using tools::name::NameKind;

namespace {

void rename_object(ObjectType& object, NameKind kind, std::string_view text) {
    // The variant case tells what kind of object is meant, but the name sits in `value` in every
    // case, so one visitor serves them all.
    std::visit([&](auto& variant) { modify_name_with_kind(variant.value, kind, text); }, object.value);
}

}  // namespace

void modify_name_with_kind(FrameSensor& sensor, NameKind kind, std::string_view text) {
    modify_name_with_kind(sensor.name, kind, text);
    rename_object(sensor.object_type, kind, text);
    // A reference frame is renamed just when it points to an object. Its other cases are left
    // alone.
    if (auto* object = std::get_if<FrameSensorRef::Object>(&sensor.ref_frame.value)) rename_object(object->value, kind, text);
}

// A new field that names another object has to be added to its sensor's overload as well, or it
// keeps the old name.
void modify_name_with_kind(TouchSensor& sensor, NameKind kind, std::string_view text) {
    modify_name_with_kind(sensor.name, kind, text);
    modify_name_with_kind(sensor.site, kind, text);
}

void modify_name_with_kind(JointSensor& sensor, NameKind kind, std::string_view text) {
    modify_name_with_kind(sensor.name, kind, text);
    modify_name_with_kind(sensor.joint, kind, text);
}

void modify_name_with_kind(SubtreeSensor& sensor, NameKind kind, std::string_view text) {
    modify_name_with_kind(sensor.name, kind, text);
    modify_name_with_kind(sensor.link, kind, text);
}

void modify_name_with_kind(ContactSensor& sensor, NameKind kind, std::string_view text) {
    modify_name_with_kind(sensor.name, kind, text);
    std::visit(
        [&](auto& pair) {
            // Both sides of the match are changed, whichever case is active.
            modify_name_with_kind(pair.value_0, kind, text);
            modify_name_with_kind(pair.value_1, kind, text);
        },
        sensor.match_.value);
}

void modify_name_with_kind(LidarSensor& sensor, NameKind kind, std::string_view text) {
    modify_name_with_kind(sensor.name, kind, text);
    modify_name_with_kind(sensor.site, kind, text);
}

// A new group of sensors must be added here too. Each call renames in place, so running this twice
// adds the text twice.
void modify_name_with_kind(SensorSet& set, NameKind kind, std::string_view text) {
    modify_name_with_kind(set.subtree, kind, text);
    modify_name_with_kind(set.frame, kind, text);
    modify_name_with_kind(set.joint, kind, text);
    modify_name_with_kind(set.touch, kind, text);
    modify_name_with_kind(set.contact, kind, text);
    modify_name_with_kind(set.lidar, kind, text);
}

}  // namespace tarquen_scene_descriptor::sensor
