// IK solves and operational-space torques for 4,096 seven-joint arms with
// reachable targets, on the calling thread and on every core of the shared
// pool. Reports solves (or torques) per second, allocations per call after
// warm-up, and the CPU time per solve summed over the threads that ran it,
// in the solves and in the whole process. On a shared machine the CPU time
// per solve on every core against one thread's tells the scaling of the
// work itself apart from the CPUs other processes hold.
//
// --pool_threads=N builds the pool with N unpinned workers instead of the
// default one pinned worker per CPU.

#include "allocation_counter.hpp"
#include "test_support/ik_arm.hpp"
#include "cpu_time.hpp"

#include <rararerud_ik/damped_least_squares.hpp>
#include <rararerud_osc/solver.hpp>
#include <vorrik_utils/thread_pool.hpp>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <string_view>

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

// CPU nanoseconds spent in solve ranges on every thread.
std::atomic<std::int64_t> range_cpu_ns{0};

template <void (*Range)(std::size_t, std::size_t)>
void timed_range(std::size_t first, std::size_t last) {
    const std::int64_t start = bench::thread_cpu_ns();
    Range(first, last);
    range_cpu_ns.fetch_add(bench::thread_cpu_ns() - start, std::memory_order_relaxed);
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
            vorrik_utils::thread_pool::parallel_for(0, kBatch, 16, timed_range<Range>);
        } else {
            timed_range<Range>(0, kBatch);
        }
    };
    solve_all();
    const std::size_t allocations = bench::count_allocations_on_every_thread(solve_all);
    range_cpu_ns = 0;
    const std::int64_t process_start = bench::process_cpu_ns();
    for (auto _ : state) solve_all();
    const auto process_ns = static_cast<double>(bench::process_cpu_ns() - process_start);
    const auto items = static_cast<std::int64_t>(state.iterations() * kBatch);
    state.SetItemsProcessed(items);
    // In the solves, and in the whole process with the pool's stealing and idle spinning.
    state.counters["cpu_us_per_item"] = 1e-3 * static_cast<double>(range_cpu_ns.load()) / static_cast<double>(items);
    state.counters["process_cpu_us_per_item"] = 1e-3 * process_ns / static_cast<double>(items);
    state.counters["allocs_per_call"] = static_cast<double>(allocations) / kBatch;
    state.counters["threads"] =
        all_cores ? static_cast<double>(vorrik_utils::thread_pool::native::thread_pool().num_threads()) : 1.0;
}

void BM_DlsSolves(benchmark::State& state) { run_batch<dls_range>(state, state.range(0) != 0); }
void BM_OscTorques(benchmark::State& state) { run_batch<osc_range>(state, state.range(0) != 0); }

BENCHMARK(BM_DlsSolves)->ArgName("all_cores")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OscTorques)->ArgName("all_cores")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    constexpr std::string_view flag = "--pool_threads=";
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with(flag)) {
            vorrik_utils::thread_pool::ThreadPoolOptions options;
            options.num_threads = std::strtoull(argv[i] + flag.size(), nullptr, 10);
            vorrik_utils::thread_pool::init(options);
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
