#pragma once

#include "tarquen_scene_descriptor/force.hpp"

#include <Eigen/Core>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace rararerud_core::model::joint {

/// Joint kinds (`joint_kind`).
inline constexpr std::uint8_t kHinge = 0;
inline constexpr std::uint8_t kSlide = 1;
inline constexpr std::uint8_t kBall = 2;
inline constexpr std::uint8_t kTranslation = 3;

/// Velocity DOFs of a joint kind: 1, 1, 3, 3.
constexpr std::uint64_t dof_count(std::uint8_t kind) { return kind == kHinge || kind == kSlide ? 1 : 3; }

/// Position coordinates of a joint kind: 1, 1, 4 (quaternion x, y, z, w), 3.
constexpr std::uint64_t pos_count(std::uint8_t kind) {
    return kind == kHinge || kind == kSlide ? 1 : kind == kBall ? 4 : 3;
}

using tarquen_scene_descriptor::force::ImpedanceDamping;

/// The joint of one non-world link.
struct LowJoint {
    std::uint64_t dof_pos_index = 0;
    std::uint64_t dof_vel_index = 0;
    /// Into `dof_limits` (hinge, slide) or `spherical_limits` (ball); `kNoIndex` for none.
    std::uint64_t limit_index = 0;
    std::uint64_t link = 0;
    ImpedanceDamping friction_damping{};
    /// Joint axis in the joint frame (hinge and slide).
    Eigen::Vector3f axis = Eigen::Vector3f::Zero();
    float ref_ = 0.0f;
    std::uint8_t kind = kHinge;

    std::uint64_t num_dof() const { return dof_count(kind); }
    std::uint64_t num_pos() const { return pos_count(kind); }

    friend bool operator==(const LowJoint&, const LowJoint&) = default;
};

/// The joints of a scene; joint j belongs to link j + 1.
struct JointSet {
    std::vector<LowJoint> joints;

    /// Checks every ball joint's quaternion in `dof_pos`: its Euclidean norm
    /// must be finite and within 1e-4 of 1. Returns the text of the first
    /// failing joint, none when all pass. A list too short to hold a ball
    /// joint's four values raises `IndexError`.
    std::optional<std::string> valid_dof_pos(std::span<const float> dof_pos) const;

    friend bool operator==(const JointSet&, const JointSet&) = default;
};

/// One armature per joint (model component, per-world override).
struct JointArmatures {
    std::vector<float> armatures;

    friend bool operator==(const JointArmatures&, const JointArmatures&) = default;
};

}  // namespace rararerud_core::model::joint
