/*
 * Folds each link that cannot move against its ancestors into the nearest one that can, or into
 * the world, and takes its inertia and geometries along. All links start as kept, and one pass
 * from the last to the first turns the foldable ones into merged entries that hold the target and
 * the pose within it. The search goes straight to the final target, so a target is never itself
 * merged. The poses passed in must be world poses.
 */
#include "rararerud_hl/compile/linktree/low/merge.hpp"

#include <vorrik_utils/check.hpp>
#include <vorrik_utils/error.hpp>

namespace rararerud_hl::compile::linktree::low::merge {

namespace {

using model::apparent::ApparentModel;
using model::apparent::BodyKind;
using model::link::Pose;

// When into_link is false the link belongs to the world, and the index only names the root where
// the search ended.
struct Target {
    bool into_link = false;
    std::size_t link = 0;
};

// Walks up from `e` through joint-less links to the first link that moves.
Target find_target(const ApparentModel& model, std::size_t e) {
    std::size_t current = e;
    while (!model.links[current].joints && model.links[current].parent) current = *model.links[current].parent;
    const auto& link = model.links[current];
    // A link with joints stops the search at once and is its own target, which is how it stays
    // kept.
    if (link.joints) return {true, current};
    const auto& body = vorrik_utils::check::at(model.bodies, link.body);
    // A fixed root goes into the world unless it is a mocap body, which has to stay a link of its
    // own because it is moved from outside.
    if (body.kind == BodyKind::Fixed) return {body.mocap, current};
    return {true, current};
}

}  // namespace

// The pose is that of the inertia's frame within the parent. A point mass at the child's origin
// with a pose of (1, 0, 0) has its center at (1, 0, 0) afterwards.
RigidBodyInertia inertia_in_parent(const RigidBodyInertia& inertia, const Pose& pose) {
    return pose.to_transform().inverse().transform_inertia(inertia);
}

// The parts may only be added like this when both inertias are expressed in the same frame and
// about the same origin.
RigidBodyInertia add_inertia(const RigidBodyInertia& a, const RigidBodyInertia& b) {
    return {a.rotational + b.rotational, a.mass + b.mass, a.first_moment + b.first_moment};
}

KinematicTreeMergeResult merge_kinematic_tree(const ApparentModel& model, std::span<const Pose> poses,
                                              std::span<const RigidBodyInertia> inertias) {
    vorrik_utils::check::eq(poses.size(), model.links.size());
    vorrik_utils::check::eq(inertias.size(), model.links.size());
    KinematicTreeMergeResult result;
    result.links.reserve(model.links.size());
    for (const RigidBodyInertia& inertia : inertias) result.links.emplace_back(Kept{inertia, {}});
    for (std::size_t g = 0; g < model.geometries.size(); ++g) {
        const auto& geometry = model.geometries[g];
        // The index in the model travels with the geometry, since its place in the lists changes
        // when links are merged.
        GeomMergeResult entry{geometry, g};
        if (geometry.link) {
            std::get<Kept>(vorrik_utils::check::at(result.links, *geometry.link)).geometries.push_back(std::move(entry));
        } else {
            result.world_geometries.push_back(std::move(entry));
        }
    }

    for (std::size_t e = model.links.size(); e-- > 0;) {
        const Target target = find_target(model, e);
        if (target.link == e && target.into_link) continue;
        // Without rotation, a target at (0, 0, 1) and a link at (0, 0, 3) give (0, 0, 2). For the
        // world, the link's pose is already the relative one.
        const Pose relative = target.into_link ? poses[target.link].inverse().compose(poses[e]) : poses[e];
        Kept* kept = std::get_if<Kept>(&result.links[e]);
        if (!kept) vorrik_utils::panic("invalid merge result");
        // The content must be moved out before the entry is overwritten, as kept points into that
        // same entry.
        Kept moved = std::move(*kept);
        result.links[e] = Merged{target.into_link, target.link, relative};

        std::vector<GeomMergeResult>* destination = &result.world_geometries;
        Kept* target_kept = nullptr;
        if (target.into_link) {
            target_kept = std::get_if<Kept>(&result.links[target.link]);
            if (!target_kept) vorrik_utils::panic("failed to convert to stay variant");
            destination = &target_kept->geometries;
        }
        for (GeomMergeResult& entry : moved.geometries) {
            auto& geometry = entry.geometry;
            geometry.position = relative.rotation * geometry.position + relative.translation;
            geometry.orientation = relative.rotation * geometry.orientation;
            destination->push_back(std::move(entry));
        }
        // Inertia that ends up in the world is dropped, because nothing there can move.
        if (target_kept) {
            target_kept->inertia = add_inertia(target_kept->inertia, inertia_in_parent(moved.inertia, relative));
        }
    }
    return result;
}

}  // namespace rararerud_hl::compile::linktree::low::merge
