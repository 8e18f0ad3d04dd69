#pragma once

// Forward kinematics over the link tree: DOF positions and velocities to
// every link's transforms and spatial velocity. Links are stored parents
// first, so one pass in index order suffices.

#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/index_error.hpp"
#include "rararerud_core/model/joint.hpp"
#include "rararerud_core/model/scene.hpp"

#include "tarquen_math/spatial/spatial_vec.hpp"
#include "tarquen_math/spatial/transform.hpp"

#include "vorrik_utils/error.hpp"
#include "vorrik_utils/mem/object.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <span>
#include <vector>

namespace rararerud_core::algorithm::forward_kinematics {

using tarquen_math::spatial::spatial_vec::MotionVector;
using tarquen_math::spatial::transform::PluckerTransform;

/// The joint of non-world link `link` (`IndexError` when its joint index is
/// outside the joint list).
/// Inline: every per-link walk of the step calls it.
inline const model::joint::LowJoint& link_joint(const model::scene::LowPhyScene& scene, std::uint64_t link) {
    const std::uint64_t j = scene.links.at(link).joint;
    if (j >= scene.joints.joints.size()) {
        throw IndexError(fmt::format("joint index {} out of range ({})", j, scene.joints.joints.size()));
    }
    return scene.joints.joints[j];
}

/// The parent of non-world link `link`: "The non-root link must have a
/// parent" without one; `IndexError` when it does not come before the link,
/// as the tree order that every single-pass walk relies on requires.
/// Inline: every per-link walk of the step calls it.
inline std::uint64_t link_parent(const model::scene::LowPhyScene& scene, std::uint64_t link) {
    const auto& parent = scene.links.at(link).parent;
    if (!parent) vorrik_utils::panic("The non-root link must have a parent");
    if (*parent >= link) throw IndexError(fmt::format("parent {} of link {} is not before it", *parent, link));
    return *parent;
}

/// The joint transform X_J (joint frame to link frame) of `joint` at the
/// positions `pos`, which must hold the joint's coordinates.
PluckerTransform joint_transform(const model::joint::LowJoint& joint, std::span<const float> pos);

/// The joint's velocity contribution S·q̇ in the link frame.
MotionVector joint_velocity(const model::joint::LowJoint& joint, std::span<const float> vel);

/// Fills link transforms, link velocities, joint velocity terms and the link
/// entries of the global transforms from the DOF state. Both written
/// components must hold an entry per link; entry 0 is never written.
void forward_kinematics(const model::scene::LowPhyScene& scene, data::kinematics::LinkKinematics& links,
                        data::kinematics::GlobalTransforms& globals, const data::kinematics::DofKinematics& dofs);

/// World-to-link transforms of every link at the DOF positions `dof_pos`,
/// in a list from the thread's pools; entry 0 (the world link) is the identity.
vorrik_utils::mem::Guard<std::vector<PluckerTransform>> get_link_transforms_from_dofpos(
    const model::scene::LowPhyScene& scene, std::span<const float> dof_pos, vorrik_utils::mem::ObjectPools& mems);

}  // namespace rararerud_core::algorithm::forward_kinematics
