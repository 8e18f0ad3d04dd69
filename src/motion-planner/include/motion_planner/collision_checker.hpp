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
    /// Model id, link, collider and DOF counts, snapshot id.
    std::array<std::uint64_t, 5> signature{};

    explicit CollisionState(const PlanContext& ctx) { reset(ctx); }
    void reset(const PlanContext& ctx);
};

/// Which links move with the chain and which collider pairs are ignored.
class CollisionQueryPlan {
public:
    CollisionQueryPlan(const rararerud_core::model::Model& model, const rararerud_hl::model::chain::LinkChain& chain);

    const std::vector<std::uint64_t>& affected_links() const { return affected_links_; }
    const std::vector<std::uint64_t>& chain_colliders() const { return chain_colliders_; }
    const PairSet& ignored_pairs() const { return ignored_; }

    /// Ignores every pair of a chain collider with a collider of the named
    /// links; an unknown name leaves the exclusions as they were.
    void set_excluded_bodies(const rararerud_core::model::Model& model, const std::vector<std::string>& names);
    void clear_excluded_bodies();

    /// `CollisionCheckerError` for a state of another snapshot or model, a
    /// configuration of the wrong length or with a non-finite entry.
    void update_transforms(const PlanContext& ctx, CollisionState& state, std::span<const float> q) const;
    CollisionCheck check_collision(const PlanContext& ctx, CollisionState& state, std::span<const float> q) const;

private:
    std::vector<std::uint64_t> affected_links_;
    std::vector<std::uint64_t> chain_colliders_;
    std::shared_ptr<const rararerud_broadphase::broad_phase::ExecuteBroadPhase> broad_phase_;
    PairSet excluded_;
    PairSet ignored_;
};

/// The checker the search and shortcutting see for one request.
class ChainCollisionChecker final : public ConfigurationChecker {
public:
    ChainCollisionChecker(const CollisionQueryPlan& plan, const PlanContext& ctx, CollisionState& state)
        : plan_(&plan), ctx_(&ctx), state_(&state) {}

    std::size_t dof_count() const override { return ctx_->chain().dof_pos_indices.size(); }
    CollisionCheck check(std::span<const float> q) override { return plan_->check_collision(*ctx_, *state_, q); }

private:
    const CollisionQueryPlan* plan_;
    const PlanContext* ctx_;
    CollisionState* state_;
};

}  // namespace motion_planner
