/*
 * Computes the broad phase's fixed data from a scene: local bounds and frames per collider, boxes
 * and filter summaries per node, and a grid over the root link's colliders. Nodes are numbered
 * with the links first and the mocap bodies after them, and every per-node table here relies on
 * that. Summaries are built in two passes, first per node and then from children up to parents.
 */
#include "rararerud_broadphase/impls/model.hpp"

#include "rararerud_broadphase/interface/collider.hpp"
#include "rararerud_broadphase/interface/node.hpp"

#include "phys_geom/obb3.hpp"
#include "rararerud_core/index_error.hpp"
#include "vorrik_utils/check.hpp"

namespace rararerud_broadphase::impls::model {

using rararerud_core::model::scene::LowPhyScene;

// The margin is added on every side: a box from -0.5 to 0.5 with margin 0.02 becomes -0.52 to
// 0.52. A shape without a local box gets an infinite bound, which carries the margin along
// instead.
ColliderLocalBound local_bound(const rararerud_core::model::collider::Shape& shape,
                               const rararerud_core::model::Model& model, float margin) {
    const std::optional<Aabb3> box = shape.local_box(model.components());
    if (!box) return broad_phase::InfiniteLocalBound{margin};
    const Eigen::Vector3f grow = Eigen::Vector3f::Constant(margin);
    return Aabb3{box->min - grow, box->max + grow};
}

// Places the collider's box in its node's frame and widens the node's box to hold it. An infinite
// bound adds nothing, so a node that has only such colliders keeps no box.
void add_to_node_box(std::vector<std::optional<Aabb3>>& node_boxes, const LowPhyScene& scene, std::uint64_t collider,
                     const ColliderLocalBound& bound) {
    const Aabb3* box = std::get_if<Aabb3>(&bound);
    if (box == nullptr) return;
    const auto& c = scene.colliders[collider];
    // The box centre may lie off the collider's origin, so it is rotated before the translation is
    // added. Half extents (1, 0.5, 0.5) turned by 90 degrees about z become (0.5, 1, 0.5) in the
    // resulting axis-aligned box.
    const phys_geom::obb3::OrientedBoundingBox3 placed{
        c.rotation, c.translation + c.rotation * ((box->min + box->max) * 0.5f), (box->max - box->min) * 0.5f};
    broad_phase::union_into(vorrik_utils::check::at(node_boxes, interface::collider::owner_node(scene, collider)),
                            placed.axis_aligned_bounding_box());
}

spatial_acc::bvh::RootColliderGrid root_collider_grid(const LowPhyScene& scene,
                                                      std::span<const ColliderLocalBound> local_bounds) {
    const interface::collider::ColliderQuerier colliders{scene, local_bounds, {}};
    const std::vector<std::uint64_t>& roots = scene.links.at(0).colliders;
    interface::collider::RootColliderWorldAabbs boxes;
    for (const std::uint64_t r : roots) {
        // Root colliders are placed with an identity pose, so their boxes depend only on their own
        // frames and local bounds and the grid can be built ahead of a step.
        const broad_phase::ColliderWorldBound bound = colliders.calc_world_aabb(r, interface::node::IdentityWorldPose{});
        const Aabb3* box = broad_phase::finite_box(bound);
        // An infinite collider still gets an entry, but without a box.
        boxes.boxes[r] = box ? std::optional<Aabb3>(*box) : std::nullopt;
    }
    return spatial_acc::bvh::RootColliderGrid::make(roots, boxes);
}

BroadPhaseModel BroadPhaseModel::make(const rararerud_core::model::Model& model, std::optional<float> margin_override) {
    const auto& scene = model.components().get<LowPhyScene>();
    BroadPhaseModel out;
    out.node_local_aabbs.assign(scene.links.size() + scene.mocaps.size(), std::nullopt);
    out.collider_local_bounds.reserve(scene.colliders.size());
    for (std::uint64_t i = 0; i < scene.colliders.size(); ++i) {
        const auto& c = scene.colliders[i];
        // An override replaces the margin of every collider, and an override of 0 counts too,
        // since only an absent one falls back to the collider's own.
        const float margin = margin_override.value_or(c.margin);
        out.collider_masks.push_back(c.mask);
        out.collider_local_bounds.push_back(local_bound(c.shape, model, margin));
        out.collider_local_frames.push_back({c.rotation.toRotationMatrix(), c.translation});
        if (std::holds_alternative<broad_phase::InfiniteLocalBound>(out.collider_local_bounds.back())) {
            out.infinite_colliders.push_back(i);
        }
        add_to_node_box(out.node_local_aabbs, scene, i, out.collider_local_bounds.back());
    }
    if (!scene.links.empty()) out.root_children = scene.links[0].children;
    // Mocap bodies are children of the root. With 5 links and 2 mocap bodies they are nodes 5 and
    // 6. The list must be complete before the node table is made from it.
    for (std::uint64_t m = 0; m < scene.mocaps.size(); ++m) out.root_children.push_back(scene.links.size() + m);
    out.node_table = interface::node::NodeTable::make(scene, out.root_children);
    // The qualifier is needed: inside this member function the plain name would find the data
    // member of the same name.
    out.root_collider_grid = model::root_collider_grid(scene, out.collider_local_bounds);
    out.override_contact_margin = margin_override;
    return out;
}

// A collider's group is the topmost link, from its own up to the root, that disables self
// collision. Colliders without a geometry, or with no such link above them, get no group.
std::vector<std::optional<IgnoreCollisionGroup>> build_collider_ignore_groups(const LowPhyScene& scene,
                                                                              const ApparentModel& links) {
    std::vector<std::optional<IgnoreCollisionGroup>> groups(scene.colliders.size());
    for (std::uint64_t i = 0; i < groups.size(); ++i) {
        const std::uint64_t geometry = vorrik_utils::check::at(links.low_collider_owner, i);
        if (geometry == rararerud_core::kNoIndex) continue;
        std::optional<std::uint64_t> link = vorrik_utils::check::at(links.geometries, geometry).link;
        while (link) {
            const auto& l = vorrik_utils::check::at(links.links, *link);
            // The walk goes on after a match, so a higher link overwrites a lower one. If links 7
            // and 3 both disable self collision and 7 hangs from 3, colliders of both end up in
            // group 3.
            if (l.disable_self_collision) groups[i] = *link;
            link = l.parent;
        }
    }
    return groups;
}

namespace {

/// Folds each collider into its node's own summary with `add`, then each
/// node's subtree summary into its parent's with `merge` (parents precede
/// children; mocap bodies hang from the root).
template <class Summary, class Add, class Merge>
void summarise_nodes(const LowPhyScene& scene, std::uint64_t collider_count, Summary empty, std::vector<Summary>& self,
                     std::vector<Summary>& subtree, Add&& add, Merge&& merge) {
    const std::uint64_t links = scene.links.size();
    const std::uint64_t nodes = links + scene.mocaps.size();
    self.assign(nodes, empty);
    for (std::uint64_t c = 0; c < collider_count; ++c) {
        Summary& summary = vorrik_utils::check::at(self, interface::collider::owner_node(scene, c));
        summary = add(summary, c);
    }
    // Starting from the nodes' own summaries means the pass below only has to add the children.
    subtree = self;
    // Going from the highest index down, a node has already taken in all its children when it is
    // folded into its parent. Going upwards would pass on unfinished summaries and lose deeper
    // colliders.
    for (std::uint64_t k = nodes; k-- > 0;) {
        std::optional<std::uint64_t> parent = k < links ? scene.links[k].parent : std::optional<std::uint64_t>(0);
        if (!parent) continue;
        subtree[*parent] = merge(subtree[*parent], subtree[k]);
    }
}

}  // namespace

NodeIgnoreGroupSummaries build_node_ignore_group_summaries(
    const LowPhyScene& scene, std::span<const std::optional<IgnoreCollisionGroup>> collider_groups,
    std::uint64_t collider_count) {
    NodeIgnoreGroupSummaries out;
    summarise_nodes(
        scene, collider_count, IgnoreGroupSummary::empty(), out.self, out.subtree,
        [&](const IgnoreGroupSummary& s, std::uint64_t c) {
            return s.with_collider(vorrik_utils::check::at(collider_groups, c));
        },
        [](const IgnoreGroupSummary& a, const IgnoreGroupSummary& b) { return a.merged(b); });
    return out;
}

// Masks are joined bit by bit, so a node's mask holds each bit that one of its colliders has: {1,
// 2} and {4, 2} give {5, 2}. Nodes without colliders stay at {0, 0}, which changes nothing when
// merged.
broad_phase::bvh::BvhCollisionMaskFilter build_node_mask_filter(const LowPhyScene& scene) {
    using broad_phase::filter::CollisionMasks;
    const auto either = [](const CollisionMasks& a, const CollisionMasks& b) {
        return CollisionMasks{a[0] | b[0], a[1] | b[1]};
    };
    broad_phase::bvh::BvhCollisionMaskFilter out;
    summarise_nodes(
        scene, scene.colliders.size(), CollisionMasks{0, 0}, out.node_self_masks, out.node_subtree_masks,
        [&](const CollisionMasks& m, std::uint64_t c) { return either(m, scene.colliders[c].mask); }, either);
    return out;
}

}  // namespace rararerud_broadphase::impls::model
