#pragma once

// A link fixed to its parent is judged only as part of the body it is merged
// into: a sensor frame of a milligram with a slightly unphysical tensor, or a
// near-massless root carrying the real body, is sound once joined.

#include "rararerud_hl/compile/linktree/low/merge.hpp"
#include "rararerud_hl/model/apparent.hpp"
#include "rararerud_hl/model/link.hpp"

#include <span>

namespace rararerud_hl::compile::linktree::low::merged_inertia {

/// Whether link `link`'s own inertia is judged only with the links fixed to
/// it or to which it is fixed: it has a parent and no joint, or a child
/// without one.
bool judged_merged(const tarquen_scene_descriptor::multibody::Link& link, bool has_parent);

/// Refuses, with `InvalidInertia` naming the kept link, a body of links
/// merged together whose principal moments about its centre of mass are
/// negative or break the triangle rule (within 1e-6 of the largest). Each
/// body is summed in double from the links' own `inertias` at their world
/// `poses`.
void check_merged_inertias(const model::apparent::ApparentModel& apparent,
                           const merge::KinematicTreeMergeResult& merged, std::span<const model::link::Pose> poses,
                           std::span<const merge::RigidBodyInertia> inertias);

}  // namespace rararerud_hl::compile::linktree::low::merged_inertia
