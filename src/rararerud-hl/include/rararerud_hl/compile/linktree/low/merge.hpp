#pragma once

// Which apparent links keep a low-level link of their own: only links that
// move relative to their parent do; the others are merged rigidly into the
// nearest ancestor that does, or into the world.

#include "rararerud_hl/model/apparent.hpp"
#include "rararerud_hl/model/link.hpp"

#include <tarquen_math/spatial/spatial_inertia.hpp>
#include <tarquen_scene_descriptor/multibody/geom.hpp>

#include <cstddef>
#include <span>
#include <variant>
#include <vector>

namespace rararerud_hl::compile::linktree::low::merge {

using tarquen_math::spatial::spatial_inertia::RigidBodyInertia;

/// A geometry on its way to a low-level link, its pose in the carrying link's frame.
struct GeomMergeResult {
    tarquen_scene_descriptor::multibody::geom::Geometry geometry;
    std::size_t apparent_index = 0;
};

/// The link keeps a low-level link: its inertia and geometries with those
/// of every link merged into it.
struct Kept {
    RigidBodyInertia inertia;
    std::vector<GeomMergeResult> geometries;
};

/// The link is fixed to a link (`into_link`) or to the world, at `relative`.
struct Merged {
    bool into_link = false;
    std::size_t target = 0;
    model::link::Pose relative;
};

/// The kept content was moved out while building the low-level tree.
struct Taken {};

using LinkMergeResult = std::variant<Kept, Merged, Taken>;

struct KinematicTreeMergeResult {
    /// One per apparent link.
    std::vector<LinkMergeResult> links;
    /// World geometries, then those of links merged into the world.
    std::vector<GeomMergeResult> world_geometries;
};

/// `inertia`, given in a frame at pose `pose` in the target frame, in the target frame.
RigidBodyInertia inertia_in_parent(const RigidBodyInertia& inertia, const model::link::Pose& pose);

/// The sum of two inertias in one frame.
RigidBodyInertia add_inertia(const RigidBodyInertia& a, const RigidBodyInertia& b);

/// Decides every link's fate, visiting links from the last down, and moves
/// the geometries and inertias of merged links to their targets.
KinematicTreeMergeResult merge_kinematic_tree(const model::apparent::ApparentModel& model,
                                              std::span<const model::link::Pose> poses,
                                              std::span<const RigidBodyInertia> inertias);

}  // namespace rararerud_hl::compile::linktree::low::merge
