/*
 * Collects the sensors of one section into a separate list for each kind and ties each list to its
 * element name. The table does double duty: it describes the section for reading, and name_info
 * walks it to reach every sensor without naming the lists again. Since records carry no kind of
 * their own within a family, moving one to another list of the same type changes what it measures.
 * A new kind therefore needs both a member and a table entry.
 */
#pragma once

// One `<sensor>` section: a list per sensor kind, in the kinds' fixed order.
// Kinds of one family share its record; the list says the kind.

#include "mjcf/de_wrap/table.hpp"
#include "mjcf/model/sensor/sensor.hpp"

#include <optional>
#include <string>
#include <vector>

namespace mjcf {

struct SensorSet {
    // The six site kinds share one record type, so the compiler can't catch a force sensor placed
    // in the torque list.
    std::vector<SensorSite> touch;
    std::vector<SensorSite> accelerometer;
    std::vector<SensorSite> velocimeter;
    std::vector<SensorSite> gyro;
    std::vector<SensorSite> force;
    std::vector<SensorSite> torque;
    // From here eight lists hold joint targets, the ball kinds among them; whether the named joint
    // suits the kind is not expressed by the type.
    std::vector<SensorJoint> jointpos;
    std::vector<SensorJoint> jointvel;
    std::vector<SensorJoint> jointactuatorfrc;
    std::vector<SensorJoint> ballquat;
    std::vector<SensorJoint> ballangvel;
    std::vector<SensorJoint> jointlimitpos;
    std::vector<SensorJoint> jointlimitvel;
    std::vector<SensorJoint> jointlimitfrc;
    std::vector<SensorTendon> tendonpos;
    std::vector<SensorTendon> tendonvel;
    std::vector<SensorTendon> tendonlimitpos;
    std::vector<SensorTendon> tendonlimitvel;
    std::vector<SensorTendon> tendonlimitfrc;
    std::vector<SensorActuator> actuatorpos;
    std::vector<SensorActuator> actuatorvel;
    std::vector<SensorActuator> actuatorfrc;
    // The nine frame kinds share a record that carries an object type and an optional reference
    // besides the name.
    std::vector<SensorFrame> framepos;
    std::vector<SensorFrame> framequat;
    std::vector<SensorFrame> framexaxis;
    std::vector<SensorFrame> frameyaxis;
    std::vector<SensorFrame> framezaxis;
    std::vector<SensorFrame> framelinvel;
    std::vector<SensorFrame> frameangvel;
    std::vector<SensorFrame> framelinacc;
    std::vector<SensorFrame> frameangacc;
    std::vector<SensorBody> subtreecom;
    std::vector<SensorBody> subtreelinvel;
    std::vector<SensorBody> subtreeangmom;
    // These three kinds measure between two objects, so they use the pair record rather than a
    // single target.
    std::vector<SensorGeom> distance;
    std::vector<SensorGeom> normal;
    std::vector<SensorGeom> fromto;
    std::vector<SensorContact> contact;
    std::vector<SensorLidar> lidar;

    // Lists are compared element by element, so the same sensors in a different order make two
    // sets unequal.
    bool operator==(const SensorSet&) const = default;

    /// Kind by kind, each list in order; the first failure throws
    /// `ParseError`.
    void validate() const;
    /// Calls `visit(name, info)` for every sensor, kind by kind, each list
    /// in order.
    template <class Visit>
    void name_info(Visit&& visit) const;
};

/// No "@__info": a section has no location of its own.
constexpr auto mjcf_table(const SensorSet*) noexcept {
    // The order of these entries is the order in which name_info visits the lists, so moving an
    // entry changes the visiting order even if the members stay put. A member left out here would
    // be skipped by name_info without any error.
    return de_wrap::table<SensorSet>(
        "SensorSet",
        MJCF_FIELD(SensorSet, touch, "touch"),
        MJCF_FIELD(SensorSet, accelerometer, "accelerometer"),
        MJCF_FIELD(SensorSet, velocimeter, "velocimeter"),
        MJCF_FIELD(SensorSet, gyro, "gyro"),
        MJCF_FIELD(SensorSet, force, "force"),
        MJCF_FIELD(SensorSet, torque, "torque"),
        MJCF_FIELD(SensorSet, jointpos, "jointpos"),
        MJCF_FIELD(SensorSet, jointvel, "jointvel"),
        MJCF_FIELD(SensorSet, jointactuatorfrc, "jointactuatorfrc"),
        MJCF_FIELD(SensorSet, ballquat, "ballquat"),
        MJCF_FIELD(SensorSet, ballangvel, "ballangvel"),
        MJCF_FIELD(SensorSet, jointlimitpos, "jointlimitpos"),
        MJCF_FIELD(SensorSet, jointlimitvel, "jointlimitvel"),
        MJCF_FIELD(SensorSet, jointlimitfrc, "jointlimitfrc"),
        MJCF_FIELD(SensorSet, tendonpos, "tendonpos"),
        MJCF_FIELD(SensorSet, tendonvel, "tendonvel"),
        MJCF_FIELD(SensorSet, tendonlimitpos, "tendonlimitpos"),
        MJCF_FIELD(SensorSet, tendonlimitvel, "tendonlimitvel"),
        MJCF_FIELD(SensorSet, tendonlimitfrc, "tendonlimitfrc"),
        MJCF_FIELD(SensorSet, actuatorpos, "actuatorpos"),
        MJCF_FIELD(SensorSet, actuatorvel, "actuatorvel"),
        MJCF_FIELD(SensorSet, actuatorfrc, "actuatorfrc"),
        MJCF_FIELD(SensorSet, framepos, "framepos"),
        MJCF_FIELD(SensorSet, framequat, "framequat"),
        MJCF_FIELD(SensorSet, framexaxis, "framexaxis"),
        MJCF_FIELD(SensorSet, frameyaxis, "frameyaxis"),
        MJCF_FIELD(SensorSet, framezaxis, "framezaxis"),
        MJCF_FIELD(SensorSet, framelinvel, "framelinvel"),
        MJCF_FIELD(SensorSet, frameangvel, "frameangvel"),
        MJCF_FIELD(SensorSet, framelinacc, "framelinacc"),
        MJCF_FIELD(SensorSet, frameangacc, "frameangacc"),
        MJCF_FIELD(SensorSet, subtreecom, "subtreecom"),
        MJCF_FIELD(SensorSet, subtreelinvel, "subtreelinvel"),
        MJCF_FIELD(SensorSet, subtreeangmom, "subtreeangmom"),
        MJCF_FIELD(SensorSet, distance, "distance"),
        MJCF_FIELD(SensorSet, normal, "normal"),
        MJCF_FIELD(SensorSet, fromto, "fromto"),
        MJCF_FIELD(SensorSet, contact, "contact"),
        MJCF_FIELD(SensorSet, lidar, "lidar"));
}

// Defined in the header because callers instantiate it with their own visitor type. The visitor is
// called many times, so it is used as an lvalue and not forwarded, which could let the first call
// consume it.
template <class Visit>
void SensorSet::name_info(Visit&& visit) const {
    // The lambda is generic because the lists have different element types; its second argument is
    // not needed and stays unnamed.
    de_wrap::for_each_field<SensorSet>([&](const auto& field, auto) {
        // Each record type in the table must have an optional name and a string info, or this line
        // won't compile. The casts give the visitor the same two const reference types for every
        // kind and copy nothing, so the references are valid only while the set is alive and
        // unchanged. An unnamed sensor is still visited, with an empty optional. Two touch sensors
        // and one gyro give three calls: touch[0], touch[1], gyro[0]; empty lists give none.
        for (const auto& sensor : field.of(*this)) visit(static_cast<const std::optional<std::string>&>(sensor.name), static_cast<const std::string&>(sensor.info));
    });
}

}  // namespace mjcf
