#pragma once

// The contact sensor: up to `max_num` contacts between one pair of objects,
// the selected quantities of each, optionally reduced.

#include "tarquen_scene_descriptor/record_form.hpp"
#include "vorrik_utils/fields.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace tarquen_scene_descriptor::sensor {

/// The pair whose contacts are collected: two geometries, two links, or the
/// subtrees under two links.
struct ContactMatch {
    struct GeomPair {
        std::string value_0;
        std::string value_1;
        friend bool operator==(const GeomPair&, const GeomPair&) = default;
    };
    struct LinkPair {
        std::string value_0;
        std::string value_1;
        friend bool operator==(const LinkPair&, const LinkPair&) = default;
    };
    struct SubtreePair {
        std::string value_0;
        std::string value_1;
        friend bool operator==(const SubtreePair&, const SubtreePair&) = default;
    };

    std::variant<GeomPair, LinkPair, SubtreePair> value;

    friend bool operator==(const ContactMatch&, const ContactMatch&) = default;
};
constexpr EnumForm<3> tsd_enum_form(const ContactMatch*) { return {"ContactMatch", {"GeomPair", "LinkPair", "SubtreePair"}}; }
VORRIK_FIELDS(ContactMatch::GeomPair, value_0, value_1)
constexpr RecordForm tsd_record_form(const ContactMatch::GeomPair*) {
    return {.name = "ContactMatch::GeomPair", .variant = true, .tuple = true};
}
VORRIK_FIELDS(ContactMatch::LinkPair, value_0, value_1)
constexpr RecordForm tsd_record_form(const ContactMatch::LinkPair*) {
    return {.name = "ContactMatch::LinkPair", .variant = true, .tuple = true};
}
VORRIK_FIELDS(ContactMatch::SubtreePair, value_0, value_1)
constexpr RecordForm tsd_record_form(const ContactMatch::SubtreePair*) {
    return {.name = "ContactMatch::SubtreePair", .variant = true, .tuple = true};
}

/// The quantities reported per contact, in this order with these widths:
/// found(1) force(3) torque(3) dist(1) pos(3) normal(3) tangent(3).
struct ContactSensorReport {
    bool found = true;
    bool force = false;
    bool torque = false;
    /// Penetration (signed) distance.
    bool dist = false;
    bool pos = false;
    bool normal = false;
    bool tangent = false;

    friend bool operator==(const ContactSensorReport&, const ContactSensorReport&) = default;
};
VORRIK_FIELDS(ContactSensorReport, found, force, torque, dist, pos, normal, tangent)
constexpr RecordForm tsd_record_form(const ContactSensorReport*) { return {.name = "ContactSensorReport"}; }

enum class ContactSensorReduce : std::uint8_t { None_, MinDist, MaxForce, NetForce };
constexpr EnumForm<4> tsd_enum_form(const ContactSensorReduce*) {
    return {"ContactSensorReduce", {"None_", "MinDist", "MaxForce", "NetForce"}};
}

/// The largest `max_num` accepted: it sizes the sensor's contact buffer.
inline constexpr std::uint64_t kMaxContactSensorContacts = 65536;

struct ContactSensor {
    std::optional<std::string> name;
    ContactMatch match_;
    /// Contacts recorded at most.
    std::uint64_t max_num = 1;
    ContactSensorReport report;
    ContactSensorReduce reduce = ContactSensorReduce::None_;

    /// Empty, or the text of the broken rule: `max_num` lies in
    /// [1, kMaxContactSensorContacts].
    std::optional<std::string> validate() const;

    friend bool operator==(const ContactSensor&, const ContactSensor&) = default;
};
VORRIK_FIELDS(ContactSensor, name, match_, max_num, report, reduce)
constexpr RecordForm tsd_record_form(const ContactSensor*) { return {.name = "ContactSensor"}; }

}  // namespace tarquen_scene_descriptor::sensor
