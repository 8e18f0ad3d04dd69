/*
 * Plans a motion to a Cartesian target by turning it into a ranked list of joint goals. The start
 * is checked for collision first; then inverse kinematics runs from one or more seeds, and the
 * finite results are filtered by pose tolerance and collision, sorted by closeness to the start,
 * and tried one by one until a path is found. The same PlanState is reused by the checks, pose
 * queries and planning attempts, so these run in sequence. Timings are returned on failure too, as
 * are diagnostics once the start check has passed.
 */
#include "motion_planner/goals/cartesian_point.hpp"

#include <rararerud_hl/model/viewer.hpp>
#include <rararerud_ik/utils.hpp>
#include <vorrik_utils/mem/object.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>

namespace motion_planner {

namespace {

using Clock = std::chrono::steady_clock;
// Caps only the stored rejection details; further colliding candidates still count as converged.
constexpr std::size_t kMaxRejected = 8;

/// Floats in their total order, so that NaN never breaks the sort.
bool total_less(float a, float b) {
    const auto key = [](float v) {
        const auto bits = std::bit_cast<std::int32_t>(v);
        // Negative floats have their lower 31 bits flipped, since their magnitude bits grow as the
        // value falls. For -0.0f this gives key -1 and for 0.0f key 0, so -0.0f sorts first.
        return bits ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 31) >> 1);
    };
    return key(a) < key(b);
}

}  // namespace

// Unset errors count as finite, which lets a fresh candidate be tested before its pose errors are
// known.
bool IkCandidate::is_finite() const {
    if (!std::isfinite(residual)) return false;
    if (position_error && !std::isfinite(*position_error)) return false;
    if (orientation_error && !std::isfinite(*orientation_error)) return false;
    return std::all_of(positions.begin(), positions.end(), [](float v) { return std::isfinite(v); });
}

std::pair<float, float> pose_error_components(const rararerud_hl::model::link::Pose& target,
                                              const rararerud_hl::model::link::Pose& pose) {
    const auto e = rararerud_ik::utils::compute_error(target, pose);
    // The error vector holds orientation in its first three entries and position in the last
    // three; the pair returns position first.
    return {e.tail<3>().norm(), e.head<3>().norm()};
}

CartesianPlanResult CartesianPointPlanGoal::plan_with(const Planner& planner, const PlanContext& ctx,
                                                      PlanState& state) const {
    const auto begin = Clock::now();
    CartesianPlanResult out;
    const std::vector<float> start = ctx.start_dof_pos();
    auto since = Clock::now();
    const CollisionCheck start_check = planner.check_collision(ctx, state, start);
    out.timings.record(PlanningTimings::StartCollisionCheck, since);
    if (!start_check.collision_free) {
        out.collision_failure = CollisionFailure{start_check, false};
        out.status = PlanningStatus::StartInCollision;
        out.timings.record(PlanningTimings::Total, begin);
        return out;
    }

    // IK from the start and from seeded random configurations.
    PlanningTimings stages;
    since = Clock::now();
    const rararerud_hl::model::viewer::SceneTreeViewer viewer(ctx.model());
    const auto frame = rararerud_ik::utils::chain_frame(viewer, ctx.chain(), state.collision.base);
    const auto target = rararerud_ik::utils::SolverTarget::make(
        target_position, free_orientation ? std::nullopt : std::optional<Eigen::Quaternionf>(target_orientation));
    const JointSpace& space = planner.joint_space();
    // A setting of zero still gives one solve, from the start configuration.
    const std::size_t seeds = std::max<std::size_t>(num_ik_seeds, 1);
    // Restarting the generator from ik_seed_state on each call makes the same request draw the
    // same seeds.
    Xoshiro256pp rng(ik_seed_state);
    PosePlanningDiagnostics diagnostics;
    std::vector<IkCandidate> kept;
    std::vector<float> seed = start;
    for (std::size_t s = 0; s < seeds; ++s) {
        // Seed 0 is the start itself; later rounds overwrite it with a random configuration.
        if (s > 0) space.sample_uniform(seed, rng);
        const auto solved = rararerud_ik::damped_least_squares::damped_least_squares_ik(
            viewer, ctx.chain(), seed, frame, target, ik, vorrik_utils::mem::mem_pool());
        ++diagnostics.num_ik_candidates;
        IkCandidate candidate{*solved.positions, std::nullopt, std::nullopt, s, solved.residual, 0.0f};
        candidate.distance_to_start = space.distance(start, candidate.positions);
        if (!candidate.is_finite()) continue;
        if (!diagnostics.best_ik_residual || candidate.residual < *diagnostics.best_ik_residual) {
            diagnostics.best_ik_residual = candidate.residual;
        }
        kept.push_back(std::move(candidate));
    }
    stages.record(PlanningTimings::Ik, since);

    // Converged and collision-free candidates only.
    since = Clock::now();
    const rararerud_hl::model::link::Pose target_pose{target_orientation, target_position};
    std::vector<IkCandidate> goals;
    for (IkCandidate& candidate : kept) {
        const auto [p, o] = pose_error_components(target_pose, planner.end_effector_pose(ctx, state, candidate.positions));
        // Taken before the tolerance test, so a failed request still reports how near the best
        // candidate came.
        diagnostics.best_position_error = std::min(diagnostics.best_position_error.value_or(p), p);
        if (!free_orientation) diagnostics.best_orientation_error = std::min(diagnostics.best_orientation_error.value_or(o), o);
        // The negated comparisons also reject NaN errors, which a plain p > position_tolerance
        // would let through.
        if (!(p <= position_tolerance) || (!free_orientation && !(o <= orientation_tolerance))) continue;
        ++diagnostics.num_converged_candidates;
        const CollisionCheck check = planner.check_collision(ctx, state, candidate.positions);
        if (check.collision_free) {
            candidate.position_error = p;
            candidate.orientation_error = o;
            goals.push_back(std::move(candidate));
        } else if (diagnostics.rejected_collision_candidates.size() < kMaxRejected) {
            diagnostics.rejected_collision_candidates.push_back(
                {check, candidate.seed_index, candidate.residual, candidate.distance_to_start, false});
        }
    }
    diagnostics.num_collision_free_candidates = goals.size();
    // Nearest to the start comes first; residual, position error, orientation error and finally
    // seed index break ties, which keeps the order of attempts repeatable.
    std::stable_sort(goals.begin(), goals.end(), [](const IkCandidate& a, const IkCandidate& b) {
        const auto keys = [](const IkCandidate& c) {
            return std::array<float, 4>{c.distance_to_start, c.residual, c.position_error.value_or(INFINITY),
                                        c.orientation_error.value_or(0.0f)};
        };
        const auto ka = keys(a);
        const auto kb = keys(b);
        for (std::size_t i = 0; i < ka.size(); ++i) {
            if (total_less(ka[i], kb[i])) return true;
            if (total_less(kb[i], ka[i])) return false;
        }
        return a.seed_index < b.seed_index;
    });
    stages.record(PlanningTimings::GoalCollisionFilter, since);
    out.timings.add_stage_durations_from(stages);

    // Diagnostics are copied at this moment, so counters must be updated before finish is called.
    const auto finish = [&](PlanningStatus status) {
        out.diagnostics = diagnostics;
        out.status = status;
        out.timings.record(PlanningTimings::Total, begin);
        return out;
    };
    if (diagnostics.num_converged_candidates == 0) return finish(PlanningStatus::IkFailed);
    if (goals.empty()) return finish(PlanningStatus::AllGoalsInCollision);
    // Without a budget the limit equals the number of goals, so the loop runs out first and the
    // result is PlanFailed. With three goals and a budget of 2, two failures lead to
    // GoalAttemptBudgetExceeded; a budget of 0 gives that status before any attempt.
    const std::size_t limit = planner.max_goal_attempts.value_or(goals.size());
    for (const IkCandidate& goal : goals) {
        if (diagnostics.num_planning_attempts == limit) return finish(PlanningStatus::GoalAttemptBudgetExceeded);
        // Start and goal have both passed check_collision above, so the variant without endpoint
        // checks is enough.
        auto r = planner.plan_between_prechecked_joint_positions(ctx, state, start, goal.positions);
        out.timings.add_stage_durations_from(r.timings);
        ++diagnostics.num_planning_attempts;
        if (r.status != PlanningStatus::Success) continue;
        out.path = std::move(r.path);
        out.trajectory = std::move(r.trajectory);
        out.goal_configuration = goal.positions;
        if (planner.end_effector_waypoints && out.path) {
            since = Clock::now();
            out.end_effector_waypoints = planner.sample_end_effector_path(
                ctx, state, *out.path, planner.end_effector_waypoints->max_points,
                planner.end_effector_waypoints->resolution);
            // Added rather than recorded, because path and trajectory sampling share this entry
            // and both may run.
            out.timings.entries[PlanningTimings::EndEffectorPathSampling] += PlanDuration::from(Clock::now() - since);
        }
        if (planner.return_trajectory_end_effector_waypoints && out.trajectory) {
            since = Clock::now();
            out.trajectory_end_effector_waypoints =
                planner.sample_end_effector_trajectory_points(ctx, state, *out.trajectory);
            out.timings.entries[PlanningTimings::EndEffectorPathSampling] += PlanDuration::from(Clock::now() - since);
        }
        return finish(PlanningStatus::Success);
    }
    return finish(PlanningStatus::PlanFailed);
}

}  // namespace motion_planner
