/*
 * Value records that pair a target, held by name as a plain string, with the quantity to measure,
 * and the forms that describe them to scene files. A frame sensor combines three choices: the
 * object measured, the frame its output is expressed in, and the quantity. The other sensors need
 * one name plus, for joints and subtrees, a quantity. Choices that carry data wrap a
 * `std::variant`; the rest are one-byte enumerations.
 */
#pragma once

// Sensors that read one named object: a frame, a touch site, a joint, or the
// subtree under a link. Names are resolved when the model is compiled.

#include "tarquen_scene_descriptor/record_form.hpp"
#include "vorrik_utils/fields.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace tarquen_scene_descriptor::sensor {

/// The object whose frame is meant, by name.
struct ObjectType {
    /// The inertial frame of the link.
    struct LinkInertia {
        std::string value;
        friend bool operator==(const LinkInertia&, const LinkInertia&) = default;
    };
    struct Link {
        std::string value;
        friend bool operator==(const Link&, const Link&) = default;
    };
    struct Geom {
        std::string value;
        friend bool operator==(const Geom&, const Geom&) = default;
    };
    struct Site {
        std::string value;
        friend bool operator==(const Site&, const Site&) = default;
    };

    // The alternatives are distinct types, so `Link{"arm"}` and `Geom{"arm"}` compare unequal. A
    // default-constructed value holds the first one, `LinkInertia`, with an empty name; reordering
    // the list changes that default.
    std::variant<LinkInertia, Link, Geom, Site> value;

    friend bool operator==(const ObjectType&, const ObjectType&) = default;
};
// Names follow the order of the variant's alternatives. `enum_form` finds this overload by
// argument-dependent lookup on a null pointer, so it must stay in this namespace and never read
// its argument.
constexpr EnumForm<4> tsd_enum_form(const ObjectType*) { return {"ObjectType", {"LinkInertia", "Link", "Geom", "Site"}}; }

/// The frame a frame sensor's output is expressed in.
struct FrameSensorRef {
    struct Local {
        friend bool operator==(const Local&, const Local&) = default;
    };
    struct World {
        friend bool operator==(const World&, const World&) = default;
    };
    struct Object {
        ObjectType value;
        friend bool operator==(const Object&, const Object&) = default;
    };

    // Starts as `Local`. Two `Local` or two `World` values are equal, having no data; two `Object`
    // values compare by kind and name.
    std::variant<Local, World, Object> value;

    friend bool operator==(const FrameSensorRef&, const FrameSensorRef&) = default;
};
constexpr EnumForm<3> tsd_enum_form(const FrameSensorRef*) { return {"FrameSensorRef", {"Local", "World", "Object"}}; }

enum class FrameSensorType : std::uint8_t { FramePos, FrameQuat, FrameLinVel, FrameAngVel, FrameLinAcc, XAxis, YAxis, ZAxis };
// The size must grow with the list: a ninth name would not compile against 8, while a missing one
// would leave the last entry empty.
constexpr EnumForm<8> tsd_enum_form(const FrameSensorType*) {
    return {"FrameSensorType",
            {"FramePos", "FrameQuat", "FrameLinVel", "FrameAngVel", "FrameLinAcc", "XAxis", "YAxis", "ZAxis"}};
}

struct FrameSensor {
    std::optional<std::string> name;
    ObjectType object_type;
    FrameSensorRef ref_frame;
    FrameSensorType sensor_type = FrameSensorType::FramePos;

    friend bool operator==(const FrameSensor&, const FrameSensor&) = default;
};
// Just `name` may be left out of a file. `sensor_type` is required despite its initialiser, since
// the form lists no defaulted fields.
VORRIK_FIELDS(FrameSensor, name, object_type, ref_frame, sensor_type)
constexpr RecordForm tsd_record_form(const FrameSensor*) { return {.name = "FrameSensor"}; }

struct TouchSensor {
    std::optional<std::string> name;
    std::string site;

    friend bool operator==(const TouchSensor&, const TouchSensor&) = default;
};
VORRIK_FIELDS(TouchSensor, name, site)
constexpr RecordForm tsd_record_form(const TouchSensor*) { return {.name = "TouchSensor"}; }

enum class JointSensorType : std::uint8_t { JointPos, JointVel };
constexpr EnumForm<2> tsd_enum_form(const JointSensorType*) { return {"JointSensorType", {"JointPos", "JointVel"}}; }

struct JointSensor {
    std::optional<std::string> name;
    std::string joint;
    JointSensorType type_ = JointSensorType::JointPos;

    friend bool operator==(const JointSensor&, const JointSensor&) = default;
};
// The `JointPos` initialiser serves records built in code; files must give `type_`.
VORRIK_FIELDS(JointSensor, name, joint, type_)
constexpr RecordForm tsd_record_form(const JointSensor*) { return {.name = "JointSensor"}; }

/// Centre of mass, linear velocity or angular momentum of a subtree.
enum class SubtreeSensorType : std::uint8_t { Com, LinVel, AngMom };
constexpr EnumForm<3> tsd_enum_form(const SubtreeSensorType*) { return {"SubtreeSensorType", {"Com", "LinVel", "AngMom"}}; }

struct SubtreeSensor {
    std::optional<std::string> name;
    /// The root link of the subtree.
    std::string link;
    // As with joints, this default does not make the key optional in files.
    SubtreeSensorType type_ = SubtreeSensorType::Com;

    friend bool operator==(const SubtreeSensor&, const SubtreeSensor&) = default;
};
VORRIK_FIELDS(SubtreeSensor, name, link, type_)
constexpr RecordForm tsd_record_form(const SubtreeSensor*) { return {.name = "SubtreeSensor"}; }

}  // namespace tarquen_scene_descriptor::sensor
