/*
 * Runs the planning pipeline for one chain: endpoint collision checks, path search, simplification
 * and time parameterization, with a timing for each stage. plan_core holds the shared stages, and
 * the two plan_between methods differ in whether they check the endpoints before entering it.
 * Working data lives in the caller's PlanState, which check_identity matches against the planner
 * and the context before use. Further methods turn joint configurations, paths and trajectories
 * into end effector poses or positions through the same collision state.
 */
#include "motion_planner/pipeline.hpp"

#include "motion_planner/error.hpp"

#include <rararerud_core/model/scene.hpp>
#include <rararerud_hl/model/apparent.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace motion_planner {

namespace {

using Clock = std::chrono::steady_clock;

JointSpace joint_space_of(const rararerud_core::model::Model& model,
                          const rararerud_hl::model::chain::LinkChain& chain) {
    const auto& apparent = model.components().get<rararerud_hl::model::apparent::ApparentModel>();
    return JointSpace::from_chain(model.components().get<rararerud_core::model::scene::LowPhyScene>(), chain,
                                  [&](std::uint64_t low_joint) {
                                      // Linear search from index back to name; a joint without a
                                      // name is shown by number, such as "#7".
                                      for (const auto& [name, index] : apparent.joint_names) {
                                          if (index == low_joint) return name;
                                      }
                                      return fmt::format("#{}", low_joint);
                                  });
}

}  // namespace

// Members are initialized in their declaration order, so joint_space_ has to be declared before
// dim_, which reads its size.
Planner::Planner(const rararerud_core::model::Model& model, const rararerud_hl::model::chain::LinkChain& chain)
    : time_param_(TimeParameterizer::with_default_limits(chain.dof_pos_indices.size())),
      model_id_(chain.model_id),
      collision_plan_(model, chain),
      joint_space_(joint_space_of(model, chain)),
      dim_(joint_space_.size()) {}

// Both the model id and the dimension must agree, because two chains of one model can differ in
// their number of positions.
void Planner::check_identity(const PlanContext& ctx, const PlanState& state) const {
    const bool same = model_id_ == ctx.chain().model_id && model_id_ == state.model_id &&
                      ctx.chain().dof_pos_indices.size() == dim_ &&
                      state.search.sample.size() == dim_;
    if (!same) throw CollisionCheckerError::state_mismatch();
}

CollisionCheck Planner::check_collision(const PlanContext& ctx, PlanState& state, std::span<const float> q) const {
    check_identity(ctx, state);
    return collision_plan_.check_collision(ctx, state.collision, q);
}

// Checks the start before the goal, so when both collide only the start is reported.
JointPositionsPlanResult Planner::plan_between_joint_positions(const PlanContext& ctx, PlanState& state,
                                                               std::span<const float> start,
                                                               std::span<const float> goal) const {
    check_identity(ctx, state);
    const auto begin = Clock::now();
    PlanningTimings timings;
    auto since = Clock::now();
    const CollisionCheck start_check = collision_plan_.check_collision(ctx, state.collision, start);
    timings.record(PlanningTimings::StartCollisionCheck, since);
    if (!start_check.collision_free) {
        timings.record(PlanningTimings::Total, begin);
        return {CollisionFailure{start_check, false}, std::nullopt, std::nullopt, timings,
                PlanningStatus::StartInCollision};
    }
    since = Clock::now();
    const CollisionCheck goal_check = collision_plan_.check_collision(ctx, state.collision, goal);
    timings.record(PlanningTimings::GoalCollisionCheck, since);
    if (!goal_check.collision_free) {
        timings.record(PlanningTimings::Total, begin);
        // The flag is true for a colliding goal and false for a colliding start.
        return {CollisionFailure{goal_check, true}, std::nullopt, std::nullopt, timings,
                PlanningStatus::GoalInCollision};
    }
    // Passing begin and timings on keeps the endpoint checks inside the total.
    return plan_core(ctx, state, start, goal, begin, timings);
}

JointPositionsPlanResult Planner::plan_between_prechecked_joint_positions(const PlanContext& ctx, PlanState& state,
                                                                          std::span<const float> start,
                                                                          std::span<const float> goal) const {
    check_identity(ctx, state);
    // The clock starts here and the timings start empty, so the total covers plan_core alone.
    return plan_core(ctx, state, start, goal, Clock::now(), {});
}

JointPositionsPlanResult Planner::plan_core(const PlanContext& ctx, PlanState& state, std::span<const float> start,
                                            std::span<const float> goal, Clock::time_point begin,
                                            PlanningTimings timings) const {
    // The checker works on state.collision while the search uses state.search, so both can be
    // active at once.
    ChainCollisionChecker checker(collision_plan_, ctx, state.collision);
    auto since = Clock::now();
    PlanOutcome outcome = search.plan(start, goal, joint_space_, checker, state.search);
    timings.record(PlanningTimings::PathPlanning, since);
    if (!outcome.path) {
        timings.record(PlanningTimings::Total, begin);
        return {std::nullopt, std::nullopt, std::nullopt, timings, PlanningStatus::PlanFailed};
    }
    since = Clock::now();
    // Has to run before parameterization, so that the trajectory is timed along the simplified
    // path rather than the raw search result.
    simplifier.simplify(*outcome.path, joint_space_, checker, state.search.motion_scratch);
    timings.record(PlanningTimings::Simplification, since);
    since = Clock::now();
    JointTrajectory trajectory = time_param_.parameterize(*outcome.path, joint_space_);
    timings.record(PlanningTimings::TimeParameterization, since);
    timings.record(PlanningTimings::Total, begin);
    return {std::nullopt, std::move(trajectory), std::move(outcome.path), timings, PlanningStatus::Success};
}

rararerud_hl::model::link::Pose Planner::end_effector_pose(const PlanContext& ctx, PlanState& state,
                                                           std::span<const float> q) const {
    check_identity(ctx, state);
    return collision_plan_.end_effector_pose(ctx, state.collision, q);
}

// Returns x, y, z triples in one flat list, spaced evenly by joint-space distance rather than by
// end effector travel.
std::vector<float> Planner::sample_end_effector_path(const PlanContext& ctx, PlanState& state,
                                                     const JointPath& path, std::uint64_t max_points,
                                                     float resolution) const {
    check_identity(ctx, state);
    std::vector<float> out;
    if (path.size() == 0) return out;
    const auto append = [&](std::span<const float> q) {
        const Eigen::Vector3f p = collision_plan_.end_effector_pose(ctx, state.collision, q).translation;
        out.insert(out.end(), {p.x(), p.y(), p.z()});
    };
    const std::size_t n = path.size();
    std::vector<float> lengths;
    float total = -0.0f;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        lengths.push_back(joint_space_.distance(path.waypoint(i), path.waypoint(i + 1)));
        total += lengths.back();
    }
    // One point is enough for a single waypoint or coinciding ones; the negated test also catches
    // a NaN total.
    if (!(total > 0.0f) || n == 1) {
        append(path.waypoint(0));
        return out;
    }
    // An unusable resolution falls back to 0.05 instead of throwing, unlike in check_motion.
    const float r = std::isfinite(resolution) && resolution > 0.0f ? resolution : 0.05f;
    const std::uint64_t upper = std::max<std::uint64_t>(max_points, 2);
    // One more point than intervals: a length of 1.0 at resolution 0.25 gives 4 intervals and 5
    // points.
    const double ratio = std::ceil(static_cast<double>(total) / static_cast<double>(r)) + 1.0;
    // Comparing as doubles before the cast keeps a huge ratio from overflowing it. The result lies
    // between 2 and upper, so m - 1 below is at least 1.
    const std::uint64_t m = ratio >= static_cast<double>(upper) ? upper : std::max<std::uint64_t>(static_cast<std::uint64_t>(ratio), 2);
    std::vector<float> q(path.dim());
    std::size_t segment = 0;
    float start_of_segment = 0.0f;
    for (std::uint64_t k = 0; k < m; ++k) {
        const float s_k = static_cast<float>(k) * total / static_cast<float>(m - 1);
        // Moves forward only, since s_k grows with k. The segment bound keeps rounding in the last
        // sample from stepping past the final segment. With lengths {1, 3} and s_k = 2, segment 1
        // starts at 1 and t becomes 1/3.
        while (s_k > start_of_segment + lengths[segment] && segment + 1 < lengths.size()) {
            start_of_segment += lengths[segment];
            ++segment;
        }
        const float l = lengths[segment];
        const float t = l > 0.0f ? std::clamp((s_k - start_of_segment) / l, 0.0f, 1.0f) : 0.0f;
        joint_space_.interpolate(path.waypoint(segment), path.waypoint(segment + 1), t, q);
        append(q);
    }
    return out;
}

std::vector<float> Planner::sample_end_effector_trajectory_points(const PlanContext& ctx, PlanState& state,
                                                                  const JointTrajectory& trajectory) const {
    check_identity(ctx, state);
    std::vector<float> out;
    // Uses the trajectory's own points without resampling, so output triple i belongs to point i.
    for (const auto& point : trajectory.points()) {
        const Eigen::Vector3f p = collision_plan_.end_effector_pose(ctx, state.collision, point.positions).translation;
        out.insert(out.end(), {p.x(), p.y(), p.z()});
    }
    return out;
}

}  // namespace motion_planner
