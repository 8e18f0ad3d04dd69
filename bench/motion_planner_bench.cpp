// Plans of a seven-joint arm over a table of a dozen boxes under a shelf (the
// planner's clutter test scene, with a 3 cm contact margin): 20 fixed
// start/goal pairs with seed 42, as joint goals and as Cartesian goals of the
// last link. Reports median and 90th-percentile plan times on the calling
// thread and the time of one collision check.

#include "test_support/clutter_scene.hpp"

#include <motion_planner/goals/cartesian_point.hpp>
#include <motion_planner/goals/joint.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

namespace {

using namespace motion_planner;
using motion_planner::testing::ClutterScene;

struct Pair {
    std::vector<float> start;
    std::vector<float> goal;
};

/// Collision-free pairs reaching over the table, drawn once from a fixed
/// generator.
std::vector<Pair> pairs(ClutterScene& scene) {
    const std::array<std::pair<float, float>, 7> reach{
        {{-0.6f, 0.6f}, {0.8f, 1.8f}, {-1.0f, 1.0f}, {-2.0f, 0.0f}, {-1.0f, 1.0f}, {-1.5f, 1.5f}, {-1.0f, 1.0f}}};
    std::mt19937 rng(7);
    std::vector<Pair> out;
    const auto draw = [&] {
        while (true) {
            std::vector<float> q;
            for (const auto& [lower, upper] : reach) q.push_back(std::uniform_real_distribution<float>(lower, upper)(rng));
            if (scene.plan.check_collision(scene.context, scene.state, q).collision_free) return q;
        }
    };
    while (out.size() < 20) out.push_back({draw(), draw()});
    return out;
}

void report(benchmark::State& state, std::vector<double> seconds) {
    std::sort(seconds.begin(), seconds.end());
    state.counters["median_ms"] = seconds[seconds.size() / 2] * 1e3;
    state.counters["p90_ms"] = seconds[(seconds.size() * 9) / 10 - 1] * 1e3;
}

template <class MakeGoal>
void plan_pairs(benchmark::State& state, MakeGoal make_goal) {
    ClutterScene scene(0.03f);
    const auto cases = pairs(scene);
    Planner planner(scene.world.model, scene.chain);
    planner.max_goal_attempts = 12;
    std::vector<double> seconds;
    for (auto _ : state) {
        for (const Pair& pair : cases) {
            const auto snapshot = scene.snapshot_at(pair.start);
            const PlanContext context(scene.world.model, scene.chain, snapshot);
            PlanState plan_state(context);
            const auto goal = make_goal(planner, context, plan_state, pair.goal);
            const auto begin = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(planner.plan(goal, context, plan_state));
            seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
        }
    }
    report(state, std::move(seconds));
}

void BM_JointGoals(benchmark::State& state) {
    plan_pairs(state, [](const Planner&, const PlanContext&, PlanState&, const std::vector<float>& q) {
        return JointGoal{q};
    });
}
BENCHMARK(BM_JointGoals)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CartesianGoals(benchmark::State& state) {
    plan_pairs(state, [](const Planner& planner, const PlanContext& context, PlanState& plan_state,
                         const std::vector<float>& q) {
        CartesianPointPlanGoal goal;
        goal.target_position = planner.end_effector_pose(context, plan_state, q).translation;
        goal.position_tolerance = 1e-3f;
        goal.ik.tolerance = 1e-4f;
        goal.ik_seed_state = 42 ^ kIkSeedSalt;
        return goal;
    });
}
BENCHMARK(BM_CartesianGoals)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CollisionCheck(benchmark::State& state) {
    ClutterScene scene(0.03f);
    const std::vector<float> q{0.2f, 1.2f, 0.1f, -1.0f, 0.3f, 0.5f, 0.0f};
    for (auto _ : state) benchmark::DoNotOptimize(scene.plan.check_collision(scene.context, scene.state, q));
}
BENCHMARK(BM_CollisionCheck);

}  // namespace

BENCHMARK_MAIN();
