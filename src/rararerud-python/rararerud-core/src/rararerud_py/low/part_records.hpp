#pragma once

// The records of the low-level tendons, actuators, equality constraints and
// sensors.

#include "rararerud_py/low/records.hpp"

#include <pybind11/pybind11.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rararerud_py::low {

struct PyDofTendonNode {
    std::uint64_t dof_pos_index = 0;
    std::uint64_t dof_vel_index = 0;
    float weight = 0.0f;
};

struct PyDofTendon {
    std::vector<PyDofTendonNode> nodes;
};

struct PyTendonLimitConstraint {
    std::uint64_t tendon_index = 0;
    float lower = 0.0f;
    float upper = 0.0f;
    PyForceDesc limit_force;
};

struct PyTendonSpring {
    std::uint64_t tendon_index = 0;
    float target_length = 0.0f;
    float stiffness = 0.0f;
};

struct PyTendonDamper {
    std::uint64_t tendon_index = 0;
    float damping = 0.0f;
};

struct PyTendonFrictionlossConstraint {
    std::uint64_t tendon_index = 0;
    float frictionloss = 0.0f;
    float damping = 0.0f;
    float impedance = 0.0f;
};

struct PyActuatorTarget {
    std::string target_type;
    std::uint64_t target_id = 0;
};

struct PyActuatorDesc {
    PyActuatorTarget target;
    float stiffness = 0.0f;
    float damping = 0.0f;
    /// The `rararerud.tsd.DampingType` value.
    std::uint8_t damping_type = 0;
    float gain = 0.0f;
    float bias = 0.0f;
    std::array<float, 3> gear{};
    std::array<float, 2> force_range{};
    std::array<float, 2> control_range{};
};

struct PyEqualityConnect {
    bool active = false;
    PyEntity entity_a;
    PyEntity entity_b;
    PyForceDesc force_model;
    std::array<float, 3> anchor_a{};
    std::array<float, 3> anchor_b{};
};

struct PyEqualityWeld : PyEqualityConnect {
    std::array<float, 4> relative_rotation{};
    float torque_scale = 0.0f;
};

struct PyEqualityJoint {
    bool active = false;
    std::uint64_t joint_a = 0;
    std::optional<std::uint64_t> joint_b;
    PyForceDesc constraint_force;
    std::array<float, 5> polycoeff{};
};

struct PySiteLocation {
    std::string location_type;
    std::uint64_t location_id = 0;
};

struct PyRefTo {
    std::string ref_type;
    std::uint64_t ref_id = 0;
};

struct PySensorFrame {
    std::uint64_t link_index = 0;
    std::array<float, 3> translation{};
    std::array<float, 9> rotation{};
};

/// The kind name of a site, subtree or joint sensor; one tag per class.
template <class Tag>
struct PySensorType {
    std::string sensor_type;
};
struct SiteSensorTag {};
struct SubtreeSensorTag {};
struct JointSensorTag {};

struct PySiteLowSensor {
    std::string name;
    PySensorType<SiteSensorTag> type_;
    std::optional<PySiteLocation> loc;
    std::optional<PyRefTo> ref_to;
};

struct PySubtreeLowSensor {
    std::string name;
    std::uint64_t link_addr = 0;
    PyRefTo ref_to;
    PySensorType<SubtreeSensorTag> type_;
};

struct PyJointLowSensor {
    std::string name;
    std::uint64_t joint_addr = 0;
    PySensorType<JointSensorTag> type_;
};

struct PyContactSensorReport {
    bool found = false, force = false, torque = false, dist = false, pos = false, normal = false, tangent = false;
};

struct PyContactLowSensor {
    std::string name;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> collider_pairs;
    PyContactSensorReport report;
    std::string reduce;
    std::uint64_t max_num = 0;
};

struct PyTouchLowSensor {
    std::string name;
    PySiteLocation loc;
    /// The `SiteShape` value: 0 sphere, 1 capsule, 2 cylinder, 3 box.
    std::uint8_t shape = 0;
    std::array<float, 3> size{};
    std::vector<std::uint64_t> colliders;
};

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
