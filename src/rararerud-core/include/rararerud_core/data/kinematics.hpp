#pragma once

#include "rararerud_core/model/joint.hpp"
#include "rararerud_core/model/scene.hpp"

#include "tarquen_math/spatial/spatial_vec.hpp"
#include "tarquen_math/spatial/transform.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace rararerud_core::data::kinematics {

/// Generalized coordinates of a world. Per joint in joint order: hinge and
/// slide one value, ball a quaternion x, y, z, w in `pos` and an angular
/// velocity (child link frame) in `vel`, translation three values.
struct DofKinematics {
    std::vector<float> pos;
    std::vector<float> vel;
    /// Accelerations of the last step, laid out as `vel`.
    std::vector<float> acc;

    /// The zero configuration: 0 for hinge and slide, (0, 0, 0, 1) for ball,
    /// (0, 0, 0) for translation.
    static std::vector<float> get_init_dof_pos(const model::joint::JointSet& joints);
    /// One zero per velocity DOF.
    static std::vector<float> get_init_dof_vel(const model::joint::JointSet& joints);

    /// Copies `values` into `pos` from `start` on. `IndexError` (nothing
    /// copied) when the range does not fit in `pos`.
    void set_pos(std::uint64_t start, std::span<const float> values);

    friend bool operator==(const DofKinematics&, const DofKinematics&) = default;
};

struct GlobalTransforms;

/// Per link (index = link index), written by forward kinematics.
struct LinkKinematics {
    /// From the parent's frame to the link's frame, joint motion included.
    std::vector<tarquen_math::spatial::transform::PluckerTransform> local_transforms;
    /// Spatial velocity of the link in its own frame.
    std::vector<tarquen_math::spatial::spatial_vec::MotionVector> velocities;
    /// The part of the velocity the link's own joint contributes (S·q̇), in its frame.
    std::vector<tarquen_math::spatial::spatial_vec::MotionVector> joint_velocities;

    /// The velocity of `link` in world coordinates with the world origin as
    /// reference point. `IndexError` for a link outside either list.
    tarquen_math::spatial::spatial_vec::MotionVector get_link_velocity_base(std::uint64_t link,
                                                                          const GlobalTransforms& global) const;

    friend bool operator==(const LinkKinematics&, const LinkKinematics&) = default;
};

/// World-to-link transforms, one per link, followed by one pose per mocap
/// body (world to body) in the scene's order.
struct GlobalTransforms {
    std::vector<tarquen_math::spatial::transform::PluckerTransform> transforms;

    GlobalTransforms() = default;
    /// Identities for the links, then the scene's mocap poses.
    explicit GlobalTransforms(const model::scene::LowPhyScene& scene);

    /// Drops trailing entries or appends identities up to `n`.
    void resize(std::uint64_t n);

    friend bool operator==(const GlobalTransforms&, const GlobalTransforms&) = default;
};

}  // namespace rararerud_core::data::kinematics
