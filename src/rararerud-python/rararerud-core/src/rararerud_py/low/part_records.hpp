/*
 * Value structs for the low-level tendons, actuators, equality constraints and sensors, with the
 * functions that register them with Python. Larger records are built from smaller ones: a tendon
 * holds its nodes, an actuator its target, a sensor its location and reference frame. Links
 * between tables are plain indices and not pointers, so a record owns its data but an index means
 * something only next to the table it came from. The field line after each struct must be kept in
 * step with its members.
 */
#pragma once

// The records of the low-level tendons, actuators, equality constraints and
// sensors.

#include "rararerud_py/low/records.hpp"

#include <vorrik_utils/fields.hpp>

#include <pybind11/pybind11.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace rararerud_py::low {

struct PyDofTendonNode {
    std::uint64_t dof_pos_index = 0;
    std::uint64_t dof_vel_index = 0;
    float weight = 0.0f;
};
VORRIK_FIELDS(PyDofTendonNode, dof_pos_index, dof_vel_index, weight)

struct PyDofTendon {
    // Each node carries its own DOF indices and weight, so the list is complete without any other
    // table except the DOF positions themselves.
    std::vector<PyDofTendonNode> nodes;
};
VORRIK_FIELDS(PyDofTendon, nodes)

struct PyTendonLimitConstraint {
    std::uint64_t tendon_index = 0;
    float lower = 0.0f;
    float upper = 0.0f;
    PyForceDesc limit_force;
};
VORRIK_FIELDS(PyTendonLimitConstraint, tendon_index, lower, upper, limit_force)

struct PyTendonSpring {
    std::uint64_t tendon_index = 0;
    float target_length = 0.0f;
    float stiffness = 0.0f;
};
VORRIK_FIELDS(PyTendonSpring, tendon_index, target_length, stiffness)

struct PyTendonDamper {
    std::uint64_t tendon_index = 0;
    float damping = 0.0f;
};
VORRIK_FIELDS(PyTendonDamper, tendon_index, damping)

struct PyTendonFrictionlossConstraint {
    std::uint64_t tendon_index = 0;
    float frictionloss = 0.0f;
    float damping = 0.0f;
    float impedance = 0.0f;
};
VORRIK_FIELDS(PyTendonFrictionlossConstraint, tendon_index, frictionloss, damping, impedance)

struct PyActuatorTarget {
    // Names the table that target_id indexes, so the two must be set together.
    std::string target_type;
    std::uint64_t target_id = 0;
};
VORRIK_FIELDS(PyActuatorTarget, target_type, target_id)

struct PyActuatorDesc {
    PyActuatorTarget target;
    float stiffness = 0.0f;
    float damping = 0.0f;
    /// The `rararerud.tsd.DampingType` value.
    std::uint8_t damping_type = 0;
    float gain = 0.0f;
    float bias = 0.0f;
    std::array<float, 3> gear{};
    // Both ranges start as [0, 0], which is not the documented form of "no limit". Code that fills
    // the record has to write -inf and inf itself for an actuator without limits.
    std::array<float, 2> force_range{};
    std::array<float, 2> control_range{};
};
VORRIK_FIELDS(PyActuatorDesc, target, stiffness, damping, damping_type, gain, bias, gear, force_range, control_range)

struct PyEqualityConnect {
    bool active = false;
    PyEntity entity_a;
    PyEntity entity_b;
    PyForceDesc force_model;
    std::array<float, 3> anchor_a{};
    std::array<float, 3> anchor_b{};
};
VORRIK_FIELDS(PyEqualityConnect, active, entity_a, entity_b, force_model, anchor_a, anchor_b)

/// The connect fields first, then the relative pose.
struct PyEqualityWeld {
    // The first six members repeat PyEqualityConnect, in the same order, instead of inheriting
    // them, so a change to the connect fields has to be made here as well. The registration code
    // relies on this shared prefix when it reuses the connect texts.
    bool active = false;
    PyEntity entity_a;
    PyEntity entity_b;
    PyForceDesc force_model;
    std::array<float, 3> anchor_a{};
    std::array<float, 3> anchor_b{};
    // Ordered x, y, z, w. The default is all zeros, which is no rotation at all and not the
    // identity, so a real quaternion must be filled in.
    std::array<float, 4> relative_rotation{};
    float torque_scale = 0.0f;
};
VORRIK_FIELDS(PyEqualityWeld, active, entity_a, entity_b, force_model, anchor_a, anchor_b, relative_rotation,
              torque_scale)

struct PyEqualityJoint {
    bool active = false;
    std::uint64_t joint_a = 0;
    // Empty when joint_a is coupled to a fixed value; index 0 stays free to name a real joint.
    std::optional<std::uint64_t> joint_b;
    PyForceDesc constraint_force;
    std::array<float, 5> polycoeff{};
};
VORRIK_FIELDS(PyEqualityJoint, active, joint_a, joint_b, constraint_force, polycoeff)

struct PySiteLocation {
    std::string location_type;
    std::uint64_t location_id = 0;
};
VORRIK_FIELDS(PySiteLocation, location_type, location_id)

struct PyRefTo {
    std::string ref_type;
    std::uint64_t ref_id = 0;
};
VORRIK_FIELDS(PyRefTo, ref_type, ref_id)

struct PySensorFrame {
    std::uint64_t link_index = 0;
    std::array<float, 3> translation{};
    // Nine values stored column by column. They start at zero and not at the identity, so the
    // filler must write the whole matrix.
    std::array<float, 9> rotation{};
};
VORRIK_FIELDS(PySensorFrame, link_index, translation, rotation)

/// The kind name of a site, subtree or joint sensor; one tag per class.
template <class Tag>
struct PySensorType {
    std::string sensor_type;
};
// Written out by hand so that one template covers the field list of every tag. The unnamed pointer
// parameter serves to select the record type and is never read. A member added to PySensorType
// needs another make_field in this tuple.
template <class Tag>
constexpr auto vorrik_fields_of(const PySensorType<Tag>*) noexcept {
    return std::make_tuple(vorrik_utils::fields::make_field("sensor_type", &PySensorType<Tag>::sensor_type));
}
// The three tags are empty and never stored. They exist to make three distinct PySensorType types,
// so a joint kind cannot be assigned to a site sensor by mistake and each kind gets its own Python
// class.
struct SiteSensorTag {};
struct SubtreeSensorTag {};
struct JointSensorTag {};

struct PySiteLowSensor {
    std::string name;
    PySensorType<SiteSensorTag> type_;
    // An empty optional means that the sensor has no location or no reference frame, which a
    // default-built PySiteLocation or PyRefTo could not express.
    std::optional<PySiteLocation> loc;
    std::optional<PyRefTo> ref_to;
};
VORRIK_FIELDS(PySiteLowSensor, name, type_, loc, ref_to)

struct PySubtreeLowSensor {
    std::string name;
    std::uint64_t link_addr = 0;
    PyRefTo ref_to;
    PySensorType<SubtreeSensorTag> type_;
};
VORRIK_FIELDS(PySubtreeLowSensor, name, link_addr, ref_to, type_)

struct PyJointLowSensor {
    std::string name;
    std::uint64_t joint_addr = 0;
    PySensorType<JointSensorTag> type_;
};
VORRIK_FIELDS(PyJointLowSensor, name, joint_addr, type_)

struct PyContactSensorReport {
    bool found = false, force = false, torque = false, dist = false, pos = false, normal = false, tangent = false;
};
VORRIK_FIELDS(PyContactSensorReport, found, force, torque, dist, pos, normal, tangent)

struct PyContactLowSensor {
    std::string name;
    // Each pair holds two collider indices and appears once; the order of the pairs carries no
    // meaning.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> collider_pairs;
    PyContactSensorReport report;
    std::string reduce;
    std::uint64_t max_num = 0;
};
VORRIK_FIELDS(PyContactLowSensor, name, collider_pairs, report, reduce, max_num)

struct PyTouchLowSensor {
    std::string name;
    PySiteLocation loc;
    /// The `SiteShape` value: 0 sphere, 1 capsule, 2 cylinder, 3 box.
    std::uint8_t shape = 0;
    std::array<float, 3> size{};
    std::vector<std::uint64_t> colliders;
};
VORRIK_FIELDS(PyTouchLowSensor, name, loc, shape, size, colliders)

/// `DofTendon`, `DofTendonNode`, `TendonLimitConstraint`, `TendonSpring`,
/// `TendonDamper`, `TendonFrictionlossConstraint`.
void register_tendon_records(pybind11::module_& low);
/// `ActuatorDesc`, `ActuatorTarget`.
void register_actuator_records(pybind11::module_& low);
/// `EqualityConnect`, `EqualityJoint`, `EqualityWeld`.
void register_equality_records(pybind11::module_& low);
/// The twelve sensor records, `SiteLocation` to `TouchLowSensor`.
void register_sensor_records(pybind11::module_& low);

}  // namespace rararerud_py::low
