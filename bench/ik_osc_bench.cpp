// IK solves and operational-space torques for 4,096 seven-joint arms with
// reachable targets, on the calling thread and on every core of the shared
// pool. Reports solves (or torques) per second and allocations per call
// after warm-up.

#include "allocation_counter.hpp"
#include "arm.hpp"

#include <rararerud_ik/damped_least_squares.hpp>
#include <rararerud_osc/solver.hpp>
#include <vorrik_utils/thread_pool.hpp>

#include <benchmark/benchmark.h>

#include <atomic>

namespace {

using namespace rararerud_ik::testing;
using rararerud_ik::damped_least_squares::damped_least_squares_ik;
using rararerud_ik::damped_least_squares::DlsIkSolver;
using rararerud_ik::utils::SolverTarget;

constexpr std::size_t kBatch = 4096;

struct Batch {
    Batch() {
        std::mt19937 rng(1);
        for (std::size_t i = 0; i < kBatch; ++i) {
            const Pose pose = arm.effector_at(arm.random_inside_limits(rng));
            targets.push_back({pose.rotation, pose.translation});
        }
        arm.world.dofs().pos.assign(kArmStart.begin(), kArmStart.end());
        arm.world.step();
        arm.world.forward();
        frame = arm.frame();
    }
    Arm arm;
    std::vector<SolverTarget> targets;
    rararerud_ik::utils::ChainFrame frame;
};

Batch& batch() {
    static Batch b;
    return b;
}

void dls_range(std::size_t first, std::size_t last) {
    Batch& b = batch();
    for (std::size_t i = first; i < last; ++i) {
        auto result = damped_least_squares_ik(b.arm.viewer, b.arm.chain, kArmStart, b.frame, b.targets[i],
                                              DlsIkSolver{}, vorrik_utils::mem::mem_pool());
        benchmark::DoNotOptimize(result.residual);
    }
}

void osc_range(std::size_t first, std::size_t last) {
    Batch& b = batch();
    static const rararerud_osc::solver::OscSolver solver{rararerud_osc::solver::OscConfig{}};
    std::array<float, 7> tau{};
    for (std::size_t i = first; i < last; ++i) {
        solver.solve(b.arm.viewer, b.arm.chain, b.targets[i].position, b.targets[i].orientation->toRotationMatrix(),
                     kArmStart, b.arm.world.world.state, tau, vorrik_utils::mem::mem_pool());
        benchmark::DoNotOptimize(tau);
    }
}

template <void (*Range)(std::size_t, std::size_t)>
void run_batch(benchmark::State& state, bool all_cores) {
    batch();
    const auto solve_all = [&] {
        if (all_cores) {
            vorrik_utils::thread_pool::parallel_for(0, kBatch, 16, Range);
        } else {
            Range(0, kBatch);
        }
    };
    solve_all();
    const std::size_t allocations = bench::count_allocations_on_every_thread(solve_all);
    for (auto _ : state) solve_all();
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBatch));
    state.counters["allocs_per_call"] = static_cast<double>(allocations) / kBatch;
    state.counters["threads"] =
        all_cores ? static_cast<double>(vorrik_utils::thread_pool::native::thread_pool().num_threads()) : 1.0;
}

void BM_DlsSolves(benchmark::State& state) { run_batch<dls_range>(state, state.range(0) != 0); }
void BM_OscTorques(benchmark::State& state) { run_batch<osc_range>(state, state.range(0) != 0); }

BENCHMARK(BM_DlsSolves)->ArgName("all_cores")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OscTorques)->ArgName("all_cores")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
