/*
 * Tests whether a chain configuration collides with its scene, and gives the matching end-effector
 * and chain-base poses. A CollisionQueryPlan holds what stays fixed between queries: the links
 * that move, a broad phase narrowed to them, an optional held body and the pairs to ignore. A
 * CollisionState holds the buffers and must be reset for the model and snapshot in use before a
 * query, because its signature is compared on each transform update. A query writes q into the
 * state's DOF positions, recomputes the moving links on top of the snapshot's transforms, runs the
 * broad phase, drops ignored pairs and passes the rest to the narrow phase. Attaching or detaching
 * a body rebuilds the moving links and the broad phase, while excluding bodies changes only the
 * ignored pairs.
 */
#include "motion_planner/collision_checker.hpp"

#include "motion_planner/error.hpp"

#include <rararerud_broadphase/broad_phase/bvh_solve.hpp>
#include <rararerud_broadphase/impls/model.hpp>
#include <rararerud_core/algorithm/forward_kinematics.hpp>
#include <rararerud_core/model/scene.hpp>
#include <rararerud_hl/model/apparent.hpp>
#include <rararerud_hl/model/viewer.hpp>
#include <vorrik_utils/check.hpp>
#include <vorrik_utils/mem/object.hpp>

#include <algorithm>
#include <cmath>

namespace rararerud_broadphase::broad_phase::bvh {

/// Keeps the walk to subtrees that hold a moving link and the pairs to those
/// with a moving collider.
struct ChainScopeFilter {
    // Indexed by node, links first and then mocap bodies: true for a moving link that has at least
    // one collider.
    std::vector<bool> active;
    // Same indexing: true for a moving link and for its ancestors, so a walk from the root can
    // reach it.
    std::vector<bool> scope;
    // Indexed by collider, not by node: true for the colliders of moving links.
    std::vector<bool> collider_active;

    bool accept_subtree(std::uint64_t n) const { return scope[n]; }
    // One side in scope is enough, since a moving link can hit a static one. Two subtrees without
    // a moving link are dropped whole, because their relative poses are the same for each q.
    bool accept_subtree_pair(std::uint64_t a, std::uint64_t b) const { return scope[a] || scope[b]; }
    bool accept_self_pair(std::uint64_t a, std::uint64_t b) const { return active[a] || active[b]; }
    // The two arguments use different tables: x stands for a single node, so its own colliders
    // count, while y stands for a whole subtree, so a moving link anywhere below it counts.
    bool accept_self_subtree(std::uint64_t x, std::uint64_t y) const { return active[x] || scope[y]; }
    bool accept_pair(std::span<const filter::CollisionMasks>, std::uint64_t i, std::uint64_t j) const {
        // Repeats the test per collider, because a subtree in scope also holds static links, and
        // their pairs with other static links still have to be dropped here.
        return collider_active[i] || collider_active[j];
    }
    std::string debug_text() const { return "ChainScopeFilter"; }
};

using PlanningBvh = BvhBroadPhase<
    BvhFilterSet<TraversalFilters<BvhDisableSelfCollisionFilter, ChainScopeFilter>,
                 filter::PairFilters<filter::DisableSelfCollisionPairFilter, filter::CollisionMaskPairFilter,
                                     filter::CollisionIgnorePairFilter, ChainScopeFilter>>>;
// Explicit instantiation cannot go through the PlanningBvh alias, so the type is spelled out
// again. Change both argument lists together, or the instantiated class is no longer the one the
// planner uses.
template class BvhBroadPhase<
    BvhFilterSet<TraversalFilters<BvhDisableSelfCollisionFilter, ChainScopeFilter>,
                 filter::PairFilters<filter::DisableSelfCollisionPairFilter, filter::CollisionMaskPairFilter,
                                     filter::CollisionIgnorePairFilter, ChainScopeFilter>>>;

}  // namespace rararerud_broadphase::broad_phase::bvh

namespace motion_planner {

namespace {

namespace bp = rararerud_broadphase;
namespace fk = rararerud_core::algorithm::forward_kinematics;
using rararerud_core::model::scene::LowPhyScene;
using rararerud_core::utils::OrderedPair;

// Marks a link and its descendants by recursion. The early return keeps overlapping subtrees
// cheap: for a chain 2, 3, 4 where each is the child of the one before, the call for 2 marks all
// three and the calls for 3 and 4 return at once.
void mark_subtree_affected(const LowPhyScene& scene, std::uint64_t link, std::vector<bool>& marked) {
    if (marked.at(link)) return;
    marked[link] = true;
    for (const std::uint64_t child : scene.links.at(link).children) mark_subtree_affected(scene, child, marked);
}

// Builds a broad phase for one set of moving links. The scope tables are fixed at this point, so a
// change of the moving set needs a new object.
std::shared_ptr<const bp::broad_phase::ExecuteBroadPhase> build_planning_broadphase_algorithm(
    const rararerud_core::model::Model& model, std::span<const std::uint64_t> moving) {
    const auto& components = model.components();
    const auto& scene = components.get<LowPhyScene>();
    const auto& apparent = components.get<rararerud_hl::model::apparent::ApparentModel>();
    const auto& broad = components.get<bp::impls::model::BroadPhaseModel>();
    // Mocap bodies are numbered after the links, as in the transforms that CollisionState::reset
    // lays out: with 8 links and 2 mocaps there are 10 nodes, and the mocaps are 8 and 9. Their
    // flags stay false, so they matter only as partners of a moving link.
    const std::size_t nodes = scene.links.size() + scene.mocaps.size();
    bp::broad_phase::bvh::ChainScopeFilter scope{std::vector<bool>(nodes, false), std::vector<bool>(nodes, false),
                                                 std::vector<bool>(scene.colliders.size(), false)};
    for (const std::uint64_t l : moving) {
        const auto& colliders = scene.links.at(l).colliders;
        if (!colliders.empty()) scope.active[l] = true;
        for (const std::uint64_t c : colliders) scope.collider_active.at(c) = true;
        // Climbs to the root: for link 5 with parent 2, whose parent is 0, this marks 5, 2 and 0.
        // A gap in this line would make accept_subtree cut off the moving link. Links without
        // colliders are marked too.
        for (std::optional<std::uint64_t> up = l; up; up = scene.links.at(*up).parent) scope.scope[*up] = true;
    }
    auto groups = bp::impls::model::build_collider_ignore_groups(scene, apparent);
    auto summaries = bp::impls::model::build_node_ignore_group_summaries(scene, groups, scene.colliders.size());
    using bp::broad_phase::bvh::BvhDisableSelfCollisionFilter;
    namespace filter = bp::broad_phase::filter;
    // The traversal filters take copies of groups and scope here, and the pair filters take the
    // originals by move below. Swapping the two steps would copy from moved-from objects.
    bp::broad_phase::bvh::TraversalFilters<BvhDisableSelfCollisionFilter, bp::broad_phase::bvh::ChainScopeFilter>
        traversal{{BvhDisableSelfCollisionFilter{groups, std::move(summaries.self), std::move(summaries.subtree)},
                   scope}};
    return std::make_shared<bp::broad_phase::bvh::PlanningBvh>(bp::broad_phase::bvh::PlanningBvh(
        {std::move(traversal),
         {{filter::DisableSelfCollisionPairFilter{std::move(groups)}, filter::CollisionMaskPairFilter{},
           filter::CollisionIgnorePairFilter{broad.collision_ignores}, std::move(scope)}}}));
}

/// The frame a name of the model's link table stands for: its last low-level
/// link. Mocap bodies cannot move with a chain.
std::uint64_t resolve_low_link_index(const rararerud_core::model::Model& model, const std::string& name) {
    const auto& apparent = model.components().get<rararerud_hl::model::apparent::ApparentModel>();
    const auto found = apparent.link_names.find(name);
    if (found == apparent.link_names.end()) throw CollisionCheckerError::unknown_body_name(name);
    const auto& map = vorrik_utils::check::at(apparent.link_low_maps, found->second);
    const auto* links = std::get_if<rararerud_hl::model::link::LowLinkMap::Link>(&map.target);
    if (links == nullptr) throw CollisionCheckerError::unknown_body_name(name + " (mocap bodies cannot be attached)");
    vorrik_utils::check::that(links->count > 0, "a link maps to at least one low-level link");
    // The links of one name are numbered consecutively: first 4 and count 3 cover 4, 5 and 6, and
    // 6 is returned. The check above keeps a count of 0 from giving first - 1.
    return links->first + links->count - 1;
}

// Identifies the model and snapshot a state was reset for. The model's uid and sizes and the
// snapshot's id must all match, so state from another snapshot of the same model is refused as
// well.
std::array<std::uint64_t, 5> signature_of(const rararerud_core::model::Model& model,
                                          const PlanningSceneSnapshot& snapshot) {
    const auto& scene = model.components().get<LowPhyScene>();
    return {model.components().get<rararerud_core::model::ModelUid>().value, scene.links.size(),
            scene.colliders.size(), scene.num_dof_pos, snapshot.id};
}

}  // namespace

// Prepares the state for one model and snapshot. The whole scene's kinematics run once here, and
// later queries recompute only the moving links.
void CollisionState::reset(const PlanContext& ctx) {
    const auto& scene = ctx.model().components().get<LowPhyScene>();
    const PlanningSceneSnapshot& snapshot = ctx.snapshot();
    workspace.reset();
    candidates.clear();
    narrow.clear();
    // The full position vector is kept, not just the chain's part: joints outside the chain hold
    // their snapshot values in later queries.
    dof_pos = snapshot.dof_pos;
    const auto links = fk::get_link_transforms_from_dofpos(scene, dof_pos, vorrik_utils::mem::mem_pool());
    base.assign(links->begin(), links->end());
    // Forces exactly one entry per link before the mocap transforms are appended. Otherwise mocap
    // i would not land at index links.size() + i, where the node numbering expects it.
    base.resize(scene.links.size(), PluckerTransform::identity());
    base.insert(base.end(), snapshot.mocap_transforms.begin(), snapshot.mocap_transforms.end());
    working = base;
    // Written last, so a reset that throws earlier does not mark the state as ready for the new
    // snapshot.
    signature = signature_of(ctx.model(), snapshot);
}

// Starts from the chain's links and everything hanging below them, since a gripper or tool moves
// with the chain even when it is not part of it.
CollisionQueryPlan::CollisionQueryPlan(const rararerud_core::model::Model& model,
                                       const rararerud_hl::model::chain::LinkChain& chain) {
    const auto& scene = model.components().get<LowPhyScene>();
    std::vector<bool> marked(scene.links.size(), false);
    for (const std::uint64_t l : chain.low_links) mark_subtree_affected(scene, l, marked);
    // Collecting by index gives ascending order without duplicates, which update_transforms relies
    // on to compute parents before children.
    for (std::uint64_t l = 0; l < marked.size(); ++l) {
        if (marked[l]) affected_links_.push_back(l);
    }
    rebuild_for_current_attachment(model);
}

// Adds the held body behind the affected links, because its transform is derived from the mount's.
// A body that is already among them is not added twice.
std::vector<std::uint64_t> CollisionQueryPlan::moving_links() const {
    std::vector<std::uint64_t> out = affected_links_;
    if (attachment_ && std::find(out.begin(), out.end(), attachment_->body_link) == out.end()) {
        out.push_back(attachment_->body_link);
    }
    return out;
}

// Refreshes what depends on the moving set. moving_links_ has to come first, because the collider
// list and the broad phase are both built from it.
void CollisionQueryPlan::rebuild_for_current_attachment(const rararerud_core::model::Model& model) {
    const auto& scene = model.components().get<LowPhyScene>();
    moving_links_ = moving_links();
    chain_colliders_.clear();
    for (const std::uint64_t l : moving_links_) {
        const auto& colliders = scene.links.at(l).colliders;
        chain_colliders_.insert(chain_colliders_.end(), colliders.begin(), colliders.end());
    }
    broad_phase_ = build_planning_broadphase_algorithm(model, moving_links_);
    rebuild_ignored_pairs(model);
}

void CollisionQueryPlan::rebuild_ignored_pairs(const rararerud_core::model::Model& model) {
    // Starting over from excluded_ removes the pairs of an earlier attachment while keeping the
    // caller's exclusions.
    ignored_ = excluded_;
    if (!attachment_) return;
    const auto& scene = model.components().get<LowPhyScene>();
    for (const std::uint64_t a : scene.links.at(attachment_->body_link).colliders) {
        for (const std::uint64_t gripper : attachment_->gripper_links) {
            for (const std::uint64_t g : scene.links.at(gripper).colliders) {
                // A gripper name may resolve to the held body itself, and a collider forms no pair
                // with itself.
                if (a != g) ignored_.insert(OrderedPair::from({a, g}));
            }
        }
    }
}

void CollisionQueryPlan::attach_body(const rararerud_core::model::Model& model, const std::string& body,
                                     const std::string& mount, const std::vector<std::string>& gripper_links,
                                     const GraspPose& grasp) {
    // Finiteness is tested before the zero check, since NaN compares unequal to zero and would
    // pass it.
    for (const float v : grasp) {
        if (!std::isfinite(v)) throw vorrik_utils::Error("grasp pose must be finite");
    }
    if (grasp[0] == 0.0f && grasp[1] == 0.0f && grasp[2] == 0.0f && grasp[3] == 0.0f) {
        throw vorrik_utils::Error("quaternion must be non-zero");
    }
    // Built in a local first: an unknown name throws from the lookups below and leaves the current
    // attachment as it was.
    Attachment next;
    next.body_link = resolve_low_link_index(model, body);
    next.mount_link = resolve_low_link_index(model, mount);
    for (const std::string& name : gripper_links) next.gripper_links.push_back(resolve_low_link_index(model, name));
    // The grasp stores x, y, z, w and then the translation, while Eigen's constructor takes w
    // first. For example, {0, 0, 0, 1, 0.1, 0, 0} is no rotation and an offset of 0.1 along x.
    const Eigen::Quaternionf q(grasp[3], grasp[0], grasp[1], grasp[2]);
    next.grasp = PluckerTransform::from_pose(q, Eigen::Vector3f(grasp[4], grasp[5], grasp[6]));
    attachment_ = std::move(next);
    rebuild_for_current_attachment(model);
}

// Clears the attachment before rebuilding, so the body leaves the moving set and its gripper pairs
// are tested again unless they are excluded. The exclusions themselves survive.
void CollisionQueryPlan::detach_body(const rararerud_core::model::Model& model) {
    attachment_.reset();
    rebuild_for_current_attachment(model);
}

// Replaces the previous exclusions rather than adding to them, so an empty list clears them. Pairs
// are formed with chain_colliders_ as it stands at the time of the call.
void CollisionQueryPlan::set_excluded_bodies(const rararerud_core::model::Model& model,
                                             const std::vector<std::string>& names) {
    const auto& apparent = model.components().get<rararerud_hl::model::apparent::ApparentModel>();
    PairSet pairs;
    for (const std::string& name : names) {
        const auto found = apparent.link_names.find(name);
        if (found == apparent.link_names.end()) throw CollisionCheckerError::unknown_body_name(name);
        for (const std::size_t g : vorrik_utils::check::at(apparent.links, found->second).geoms) {
            const auto& geometry = vorrik_utils::check::at(apparent.geom_low_maps, g);
            for (std::uint64_t k = 0; k < geometry.collider_count; ++k) {
                // A geometry owns a run of consecutive colliders: first 7 and count 3 give 7, 8
                // and 9.
                const std::uint64_t c = geometry.first_collider + k;
                for (const std::uint64_t x : chain_colliders_) {
                    // A named body may belong to the chain itself, so the same collider can turn
                    // up on both sides.
                    if (x != c) pairs.insert(OrderedPair::from({c, x}));
                }
            }
        }
    }
    // Stored only once each name has resolved, so an unknown name leaves the old exclusions in
    // force. The broad phase needs no rebuild, because ignored pairs are removed from its output.
    excluded_ = std::move(pairs);
    rebuild_ignored_pairs(model);
}

void CollisionQueryPlan::clear_excluded_bodies(const rararerud_core::model::Model& model) {
    excluded_.clear();
    rebuild_ignored_pairs(model);
}

// Brings state.working to configuration q. The signature, length and finiteness checks come before
// the first write, so a refused q leaves the state unchanged.
void CollisionQueryPlan::update_transforms(const PlanContext& ctx, CollisionState& state,
                                           std::span<const float> q) const {
    if (state.signature != signature_of(ctx.model(), ctx.snapshot())) throw CollisionCheckerError::state_mismatch();
    const auto& indices = ctx.chain().dof_pos_indices;
    if (q.size() != indices.size()) throw CollisionCheckerError::dof_length_mismatch(indices.size(), q.size());
    check_finite_dofs(q);
    const auto& scene = ctx.model().components().get<LowPhyScene>();
    // q is in chain order and the indices map it into the scene: with indices {3, 5}, q[0] goes to
    // position 3 and q[1] to position 5.
    for (std::size_t i = 0; i < q.size(); ++i) vorrik_utils::check::at(state.dof_pos, indices[i]) = q[i];
    // Starting from the base keeps static links and mocaps at their snapshot poses, and returns a
    // body that has since been detached to its own pose.
    state.working = state.base;
    // Ascending link order puts every parent before its children; the held
    // body comes last, after its mount.
    for (const std::uint64_t l : moving_links_) {
        if (attachment_ && l == attachment_->body_link) {
            // The held body follows its mount through the grasp, and its own joint is not
            // evaluated. A mount that does not move contributes its base transform.
            state.working[l] = attachment_->grasp.mul_transform(state.working[attachment_->mount_link]);
            continue;
        }
        // Factors are applied from right to left: the parent's transform, then the fixed joint
        // placement, then the joint's motion at the current positions.
        const PluckerTransform x =
            fk::joint_transform(fk::link_joint(scene, l), state.dof_pos).mul_transform(scene.links[l].joint_transform);
        const std::uint64_t p = fk::link_parent(scene, l);
        // With parent index 0, x is taken as the link's transform without a parent factor.
        state.working[l] = p == 0 ? x : x.mul_transform(state.working[p]);
    }
}

// Runs a full query for q. The transforms must be updated first, because the querier and the
// narrow phase both read state.working.
CollisionCheck CollisionQueryPlan::check_collision(const PlanContext& ctx, CollisionState& state,
                                                   std::span<const float> q) const {
    update_transforms(ctx, state, q);
    const auto& components = ctx.model().components();
    const auto& scene = components.get<LowPhyScene>();
    const auto& broad = components.get<bp::impls::model::BroadPhaseModel>();
    const bp::broad_phase::BroadPhaseSceneQuerier querier{
        bp::interface::node::LinkQuerier(state.working, broad.node_table, broad.node_local_aabbs),
        bp::interface::collider::ColliderQuerier{scene, broad.collider_local_bounds, broad.collider_masks,
                                                 broad.collider_local_frames}};
    bp::broad_phase::SolveContext solve{scene.primitive_axis,
                                        querier,
                                        broad.infinite_colliders,
                                        vorrik_utils::mem::mem_pool(),
                                        state.workspace.acceleration,
                                        state.workspace.world_bounds,
                                        broad.root_collider_grid,
                                        state.candidates};
    broad_phase_->execute(solve);
    // Removing ignored pairs here spares the narrow phase their cost and keeps their contacts out
    // of the result, such as those between a held body and its gripper.
    if (!ignored_.empty()) {
        std::erase_if(state.candidates, [&](const OrderedPair& p) { return ignored_.contains(p); });
    }
    const auto result = state.narrow.compute(components, state.working, state.candidates);
    CollisionCheck out;
    // The pair stays empty when the narrow phase reports no first pair.
    if (result.first_pair) out.pair = std::make_pair(result.first_pair->first, result.first_pair->second);
    out.contact_count = result.num_contacts;
    out.candidate_pairs = result.num_pairs;
    out.collision_free = result.no_collision;
    return out;
}

// Pose of the chain's last link at q, with the chain's end-effector offset composed onto it when
// there is one. It overwrites the state's positions and transforms just as a collision check does.
rararerud_hl::model::link::Pose CollisionQueryPlan::end_effector_pose(const PlanContext& ctx, CollisionState& state,
                                                                      std::span<const float> q) const {
    update_transforms(ctx, state, q);
    const auto& components = ctx.model().components();
    const auto& apparent = components.get<rararerud_hl::model::apparent::ApparentModel>();
    const auto& chain = ctx.chain();
    vorrik_utils::check::that(!chain.links.empty(), "a chain has an end link");
    const auto& map = vorrik_utils::check::at(apparent.link_low_maps, chain.links.back());
    const auto pose = rararerud_hl::model::viewer::pose_of(
        rararerud_hl::model::viewer::get_transform_from_low(components.get<LowPhyScene>(), map, state.working));
    return chain.end_effector_offset ? pose.compose(*chain.end_effector_offset) : pose;
}

// Transform of the link that carries the chain's first link, or identity when that link has no
// parent. It reads base rather than working, so the result does not depend on the last q, but
// reset must have filled the state.
PluckerTransform CollisionQueryPlan::chain_base_transform(const PlanContext& ctx, const CollisionState& state) const {
    const auto& components = ctx.model().components();
    const auto& apparent = components.get<rararerud_hl::model::apparent::ApparentModel>();
    const auto& chain = ctx.chain();
    vorrik_utils::check::that(!chain.links.empty(), "a chain has a first link");
    const auto parent = vorrik_utils::check::at(apparent.links, chain.links.front()).parent;
    if (!parent) return PluckerTransform::identity();
    return rararerud_hl::model::viewer::get_transform_from_low(
        components.get<LowPhyScene>(), vorrik_utils::check::at(apparent.link_low_maps, *parent), state.base);
}

}  // namespace motion_planner
