#pragma once

// Collision checks of chain configurations on a planning snapshot: only the
// links the chain moves are re-transformed, and the broad phase only reports
// pairs with a moving collider, walking only the subtrees that hold one.

#include "motion_planner/context.hpp"
#include "motion_planner/motion_check.hpp"

#include <rararerud_broadphase/broad_phase/execute.hpp>
#include <rararerud_broadphase/broad_phase/filter.hpp>
#include <rararerud_broadphase/impls/data.hpp>
#include <rararerud_collision/query.hpp>
#include <tarquen_math/spatial/transform.hpp>

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace motion_planner {

using tarquen_math::spatial::transform::PluckerTransform;
using PairSet = decltype(rararerud_broadphase::broad_phase::filter::CollisionIgnores::pairs);

/// Per request: working and snapshot transforms, DOF buffer, broad-phase
/// workspace, candidates and narrow-phase query, all reused between checks.
struct CollisionState {
    std::vector<PluckerTransform> working;
    std::vector<PluckerTransform> base;
    std::vector<float> dof_pos;
    rararerud_broadphase::impls::data::BroadPhaseWorkspace workspace;
    std::vector<rararerud_core::utils::OrderedPair> candidates;
    rararerud_collision::query::NarrowPhaseQuery narrow;
    /// The chain's lever arms for the motion check (`CollisionQueryPlan::lever_arms`).
    std::vector<float> lever_arms;
    /// Model id, link, collider and DOF counts, snapshot id.
    std::array<std::uint64_t, 5> signature{};

    explicit CollisionState(const PlanContext& ctx) { reset(ctx); }
    void reset(const PlanContext& ctx);
};

/// A body held by the chain: it moves rigidly with the mount link and never
/// collides with the gripper links.
struct Attachment {
    std::vector<std::uint64_t> gripper_links;
    std::uint64_t body_link = 0;
    std::uint64_t mount_link = 0;
    /// Mount frame to body frame.
    PluckerTransform grasp;
};

/// A grasp pose: quaternion x, y, z, w, then position x, y, z.
using GraspPose = std::array<float, 7>;

/// Which links move with the chain and which collider pairs are ignored.
class CollisionQueryPlan {
public:
    CollisionQueryPlan(const rararerud_core::model::Model& model, const rararerud_hl::model::chain::LinkChain& chain);

    const std::vector<std::uint64_t>& affected_links() const { return affected_links_; }
    const std::vector<std::uint64_t>& chain_colliders() const { return chain_colliders_; }
    const PairSet& ignored_pairs() const { return ignored_; }
    const std::optional<Attachment>& attachment() const { return attachment_; }
    /// The affected links, then the held body's link when it is not among them.
    std::vector<std::uint64_t> moving_links() const;

    /// Holds the named body at `grasp` in the mount link's frame. Unknown or
    /// mocap names leave the plan as it was (`CollisionCheckerError`); a
    /// quaternion that is zero or not finite is refused ("quaternion must be
    /// non-zero" / "grasp pose must be finite") as it gives no rotation.
    void attach_body(const rararerud_core::model::Model& model, const std::string& body, const std::string& mount,
                     const std::vector<std::string>& gripper_links, const GraspPose& grasp);
    void detach_body(const rararerud_core::model::Model& model);

    /// Ignores every pair of a chain collider with a collider of the named
    /// links; an unknown name leaves the exclusions as they were.
    void set_excluded_bodies(const rararerud_core::model::Model& model, const std::vector<std::string>& names);
    void clear_excluded_bodies(const rararerud_core::model::Model& model);

    /// `CollisionCheckerError` for a state of another snapshot or model, a
    /// configuration of the wrong length or with a non-finite entry.
    void update_transforms(const PlanContext& ctx, CollisionState& state, std::span<const float> q) const;
    CollisionCheck check_collision(const PlanContext& ctx, CollisionState& state, std::span<const float> q) const;
    /// The end effector's world pose at `q`: the end link's, then the
    /// chain's end-effector offset.
    rararerud_hl::model::link::Pose end_effector_pose(const PlanContext& ctx, CollisionState& state,
                                                      std::span<const float> q) const;
    /// Per chain position coordinate, the most any point of a moving collider
    /// (the held body's included) moves per unit change of it, in any
    /// configuration: for a hinge, the reach from its axis over every
    /// collider that hangs on it; 1 per metre for a slide.
    void lever_arms(const PlanContext& ctx, std::vector<float>& out) const;
    /// World transform of the frame the chain hangs from, in the snapshot.
    PluckerTransform chain_base_transform(const PlanContext& ctx, const CollisionState& state) const;

private:
    void rebuild_for_current_attachment(const rararerud_core::model::Model& model);
    void rebuild_ignored_pairs(const rararerud_core::model::Model& model);

    std::vector<std::uint64_t> affected_links_;
    std::vector<std::uint64_t> moving_links_;
    std::vector<std::uint64_t> chain_colliders_;
    std::optional<Attachment> attachment_;
    std::shared_ptr<const rararerud_broadphase::broad_phase::ExecuteBroadPhase> broad_phase_;
    PairSet excluded_;
    PairSet ignored_;
};

/// The checker the search and shortcutting see for one request.
class ChainCollisionChecker final : public ConfigurationChecker {
public:
    ChainCollisionChecker(const CollisionQueryPlan& plan, const PlanContext& ctx, CollisionState& state)
        : plan_(&plan), ctx_(&ctx), state_(&state) {
        plan.lever_arms(ctx, state.lever_arms);
    }

    std::size_t dof_count() const override { return ctx_->chain().dof_pos_indices.size(); }
    CollisionCheck check(std::span<const float> q) override { return plan_->check_collision(*ctx_, *state_, q); }
    std::span<const float> lever_arms() const override { return state_->lever_arms; }

private:
    const CollisionQueryPlan* plan_;
    const PlanContext* ctx_;
    CollisionState* state_;
};

}  // namespace motion_planner
