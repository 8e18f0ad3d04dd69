/*
 * Validates sensor records and throws an invalid-model ParseError at the first broken rule.
 * SensorSet::validate walks the fields of the set and calls validate on each sensor they hold; the
 * individual validators share small helpers for empty names and negative numbers. The messages
 * carry the sensor's location text, except for those about a missing partner in a contact sensor.
 */
#include "mjcf/model/sensor/sensor.hpp"

#include "mjcf/error.hpp"
#include "mjcf/model/sensor/sensor_set.hpp"

#include <vorrik_utils/format.hpp>

#include <fmt/format.h>

#include <cmath>

namespace mjcf {
namespace {

namespace format = vorrik_utils::format;

[[noreturn]] void fail(std::string message) { throw ParseError::invalid_model(std::move(message)); }

void check_not_empty(std::string_view attribute, const std::string& value, const std::string& info) {
    if (value.empty()) fail(fmt::format("{} should not be empty {}", attribute, info));
}

// NaN counts as negative, minus zero does not.
void check_not_negative(std::string_view attribute, const std::optional<float>& value, const std::string& info) {
    // An unset value passes, and so does positive infinity.
    if (value && !(*value >= 0.0F)) fail(fmt::format("{} should not be negative {}", attribute, info));
}

// The enumerator's value is the index, so the names must stay in enumerator order and a new
// enumerator needs an entry here.
std::string_view object_type_name(ObjectType type) {
    static constexpr std::array<std::string_view, 5> names{"Body", "Xbody", "Geom", "Site", "Camera"};
    return names[static_cast<std::size_t>(type)];
}

}  // namespace

template <KindName Record, KindName Key>
void SensorTarget<Record, Key>::validate() const {
    // Dropping the leading '@' turns the key \"@site\" into the attribute name \"site\" for the
    // message.
    check_not_empty(Key.view().substr(1), target, info);
    check_not_negative("noise", noise, info);
    check_not_negative("cutoff", cutoff, info);
}

// The member body is defined only in this source file, so each record and key pair used elsewhere
// needs an explicit instantiation here to link.
template struct SensorTarget<"SensorSite", "@site">;
template struct SensorTarget<"SensorBody", "@body">;
template struct SensorTarget<"SensorTendon", "@tendon">;
template struct SensorTarget<"SensorJoint", "@joint">;
template struct SensorTarget<"SensorActuator", "@actuator">;

void SensorGeom::validate() const {
    check_not_negative("noise", noise, info);
    check_not_negative("cutoff", cutoff, info);
    // Equal has_value results cover both faults at once: neither attribute set, or both set.
    if (geom1.has_value() == body1.has_value())
        fail(fmt::format("exactly one of geom1 and body1 should be set {}", info));
    if (geom2.has_value() == body2.has_value())
        fail(fmt::format("exactly one of geom2 and body2 should be set {}", info));
    // Holds pointers so that the optional strings are not copied for the check.
    const std::array<std::pair<std::string_view, const std::optional<std::string>*>, 4> named{
        {{"geom1", &geom1}, {"geom2", &geom2}, {"body1", &body1}, {"body2", &body2}}};
    for (const auto& [attribute, value] : named)
        if (*value) check_not_empty(attribute, **value, info);
}

void SensorFrame::validate() const {
    check_not_empty("objname", object_name, info);
    if (ref_name) check_not_empty("refname", *ref_name, info);
    check_not_negative("noise", noise, info);
    check_not_negative("cutoff", cutoff, info);
    // A reference type without a name, or the reverse, is refused. The message prints the whole
    // record, since either half may be the one left out.
    if (ref_type.has_value() != ref_name.has_value())
        fail(fmt::format("reftype and refname should be set togethor {}", debug()));
}

std::string SensorFrame::debug() const {
    auto type_name = [](ObjectType type) { return std::string(object_type_name(type)); };
    return fmt::format(
        "SensorFrame {{ object_type: {}, object_name: {}, ref_type: {}, ref_name: {}, name: {}, noise: {}, "
        "cutoff: {}, users: {}, info: {} }}",
        object_type_name(object_type), format::quoted(object_name), format::optional(ref_type, type_name),
        format::optional(ref_name, format::quoted), format::optional(name, format::quoted),
        format::optional(noise, format::debug_f32), format::optional(cutoff, format::debug_f32),
        format::list(users, [](std::uint32_t value) { return std::to_string(value); }), format::quoted(info));
}

// The first attribute found set, in the order geom1, body1, subtree1, site, decides which branch
// applies. A later branch need not test the earlier ones again, because they are known to be unset
// there.
void SensorContact::validate() const {
    const std::string conflict =
        fmt::format("geom,body,subtree,site cannot be set together in contact sensor {}", info);
    auto check = [&](bool paired, std::string_view missing, bool others) {
        // The missing partner is reported before a conflict: geom1 with body1 but no geom2 gives
        // the geom2 message.
        if (!paired) fail(std::string(missing));
        if (others) fail(conflict);
    };
    if (geom1) {
        check(geom2.has_value(), "geom2 must be set if geom1 is set", body1 || body2 || site || subtree1 || subtree2);
    } else if (body1) {
        check(body2.has_value(), "body2 must be set if body1 is set", geom2 || site || subtree1 || subtree2);
    } else if (subtree1) {
        check(subtree2.has_value(), "subtree2 must be set if subtree1 is set", geom2 || body2 || site);
    } else if (site && (geom2 || body2 || subtree2)) {
        fail(conflict);
    }
    // Only the upper bound is tested, and a num equal to the limit is accepted.
    if (num && *num > kMaxContactSensorNum)
        fail(fmt::format("contact sensor num must not exceed {} {}", kMaxContactSensorNum, info));
}

void SensorLidar::validate() const {
    check_not_empty("site", site, info);
    check_not_empty("asset", asset, info);
    // The finite test is needed besides the comparison, because positive infinity is greater than
    // zero.
    if (hz && !(std::isfinite(*hz) && *hz > 0.0F))
        fail(fmt::format("lidar hz must be a positive finite value {}", info));
}

void SensorSet::validate() const {
    // Works through the field list of SensorSet, so a container added to that list is validated
    // too, provided its elements have a validate method.
    de_wrap::for_each_field<SensorSet>([&](const auto& field, auto) {
        for (const auto& sensor : field.of(*this)) sensor.validate();
    });
}

}  // namespace mjcf
