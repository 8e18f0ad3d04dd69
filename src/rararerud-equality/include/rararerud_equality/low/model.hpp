#pragma once

// The compiled equality constraints: connects (a shared point, three rows),
// welds (a full relative pose, six rows) and joint couplings (one row). Names
// are resolved at compile time into low-level bodies, low-level frames and
// low-level joints.

#include <rararerud_core/algorithm/impulse_method/writers.hpp>
#include <rararerud_core/plugin.hpp>
#include <tarquen_scene_descriptor/force.hpp>

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace rararerud_equality::low::model {

using rararerud_core::algorithm::impulse_method::ForceParams;
using tarquen_scene_descriptor::force::ConstraintForceModel;

/// A body at one end of a connect or weld.
struct Entity {
    enum class Kind : std::uint64_t { Link = 0, Mocap = 1 };
    Kind kind = Kind::Link;
    /// A low-level link (0 is the world) or a mocap body's position.
    std::uint64_t index = 0;

    static Entity world() { return {}; }
    bool is_moving_link() const { return kind == Kind::Link && index != 0; }
    friend bool operator==(const Entity&, const Entity&) = default;
};

struct LowEqualityConnect {
    bool active = true;
    Entity entity_a;
    Entity entity_b;
    ConstraintForceModel force_model;
    /// The pinned point in the low-level frame of each body.
    Eigen::Vector3f anchor_a = Eigen::Vector3f::Zero();
    Eigen::Vector3f anchor_b = Eigen::Vector3f::Zero();
};

struct LowEqualityWeld {
    bool active = true;
    Entity entity_a;
    Entity entity_b;
    ConstraintForceModel force_model;
    Eigen::Vector3f anchor_a = Eigen::Vector3f::Zero();
    Eigen::Vector3f anchor_b = Eigen::Vector3f::Zero();
    /// The orientation of b's low-level frame in a's low-level frame that the weld keeps.
    Eigen::Quaternionf relative_rotation = Eigen::Quaternionf::Identity();
    float torque_scale = 1.0f;
};

struct LowEqualityJoint {
    bool active = true;
    std::uint64_t joint_a = 0;
    std::optional<std::uint64_t> joint_b;
    ConstraintForceModel constraint_force;
    std::array<float, 5> polycoeff{};
};

/// A model component.
struct EqualityModel {
    std::vector<LowEqualityConnect> connects;
    std::vector<LowEqualityWeld> welds;
    std::vector<LowEqualityJoint> joints;
    bool enabled = false;

    /// A fresh `EqualityConstraintData`.
    rararerud_core::plugin::DataPlugins on_require_data_plugins() const;
};

/// The row parameters of force model `model` at position error `x`,
/// velocity error `v` and time step `h`. Only acceleration springs and
/// impedance springs are supported; the others stop the step.
ForceParams get_force_params(const ConstraintForceModel& model, float x, float v, float h);

}  // namespace rararerud_equality::low::model
