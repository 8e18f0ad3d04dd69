#pragma once

// Whether the joints of the merged tree can all be moved: a link may carry a
// point mass or a thin rod, as long as its joints never turn it about an
// axis along which it and everything it carries have no inertia.

#include "rararerud_hl/compile/linktree/low/merge.hpp"
#include "rararerud_hl/model/apparent.hpp"
#include "rararerud_hl/model/link.hpp"

#include <span>

namespace rararerud_hl::compile::linktree::low::joint_space {

/// Refuses, with `InvalidInertia` naming the link and the axis, a tree whose
/// joint-space inertia matrix is singular at the compile pose `poses` (world
/// poses of the apparent links): a joint, or a floating base, about whose
/// axis the moving link and every link it carries hold no inertia (armature
/// counted), within 1e-6 of the largest inertia about that joint.
void check_joint_space_inertia(const model::apparent::ApparentModel& apparent,
                               const merge::KinematicTreeMergeResult& merged,
                               std::span<const model::link::Pose> poses);

}  // namespace rararerud_hl::compile::linktree::low::joint_space
