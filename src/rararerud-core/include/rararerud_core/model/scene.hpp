#pragma once

#include "rararerud_core/index_error.hpp"
#include "rararerud_core/model/articulation.hpp"
#include "rararerud_core/model/collider.hpp"
#include "rararerud_core/model/constraint.hpp"
#include "rararerud_core/model/joint.hpp"
#include "rararerud_core/model/link.hpp"
#include "rararerud_core/model/mocap.hpp"

#include <cstdint>
#include <vector>

namespace rararerud_core::model::scene {

/// The low-level scene every step stage reads (model component): links with
/// one joint each (link 0 the world link), mocap bodies, colliders, per-DOF
/// tables and articulations. Made by `LowPhySceneBuilder`; read-only after.
struct LowPhyScene {
    /// Axis of cylinders and capsules: 1 y, 2 z, any other value x.
    std::uint64_t primitive_axis = 2;
    std::vector<link::Link> links;
    std::vector<mocap::Mocap> mocaps;
    std::vector<collider::Collider> colliders;
    /// Joint j belongs to link j + 1.
    joint::JointSet joints;
    /// Per joint: velocity damping applied as a force.
    std::vector<float> joint_force_dampings;
    articulation::ArticulationSet articulations;
    constraint::DofConstraintSet dof_constraints;
    /// Six per velocity DOF: its motion axis in its link's frame, angular first.
    std::vector<float> local_dof_axes;
    /// Per velocity DOF: damping expressed as an acceleration.
    std::vector<float> dof_acc_dampings;
    std::vector<constraint::DofSpring> dof_springs;
    /// Per velocity DOF: the link whose joint owns it.
    std::vector<std::uint64_t> dof_to_link;
    std::uint64_t num_dof_pos = 0;
    std::uint64_t num_dof_vel = 0;

    /// The link at `index`; `IndexError` when out of range.
    const link::Link& link_at(std::uint64_t index) const;
    /// The joint at `index`; `IndexError` when out of range.
    const joint::LowJoint& joint_at(std::uint64_t index) const;

    friend bool operator==(const LowPhyScene&, const LowPhyScene&) = default;
};

/// Link indices from a link towards the world link. Kept in the per-thread
/// object pools and rebuilt in place.
struct LinkTraversalPath {
    std::vector<std::uint64_t> links;

    /// `link`, its parent, and so on, stopping before the world link or, with
    /// `include_world`, after it. `IndexError` for a link outside the scene
    /// (the path is then left unchanged).
    void rebuild_from(const LowPhyScene& scene, std::uint64_t link, bool include_world);

    void reset() { links.clear(); }
};

/// Calls `visit(dof)` for the velocity DOFs of the chain from `start` towards
/// `end`: `start`, its parent, and so on, stopping at `end` (not visited) or
/// after a link without parent; each visited link with a joint gives its
/// joint's DOFs in increasing order. Both links are checked first
/// (`IndexError`), so nothing is visited for a bad index.
template <class Visit>
void for_each_chain_dof(const LowPhyScene& scene, std::uint64_t start, std::uint64_t end, Visit&& visit) {
    scene.link_at(start);
    scene.link_at(end);
    std::uint64_t current = start;
    while (current != end) {
        const link::Link& l = scene.link_at(current);
        if (l.joint != kNoIndex) {
            const joint::LowJoint& j = scene.joint_at(l.joint);
            for (std::uint64_t k = 0; k < j.num_dof(); ++k) visit(j.dof_vel_index + k);
        }
        if (!l.parent) break;
        current = *l.parent;
    }
}

}  // namespace rararerud_core::model::scene
