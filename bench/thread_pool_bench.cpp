// Dispatch overhead of the shared worker pool: how long an almost empty
// parallel loop (stolen ranges, or one share per worker) or fork-join takes,
// and whether the calling thread allocates once warmed up.

#include <vorrik_utils/thread_pool.hpp>

#include <allocation_counter.hpp>

#include <atomic>

namespace {

namespace tp = vorrik_utils::thread_pool;

/// An almost empty loop over `state.range(0)` indices, 64 per chunk, run by
/// `parallel_loop(begin, end, grain, body)`.
template <class ParallelLoop>
void measure_dispatch(benchmark::State& state, ParallelLoop parallel_loop) {
    const auto count = static_cast<std::size_t>(state.range(0));
    std::atomic<std::size_t> sink{0};
    const auto loop = [&] {
        parallel_loop(0, count, 64, [&](std::size_t first, std::size_t last) {
            sink.fetch_add(last - first, std::memory_order_relaxed);
        });
    };
    loop();
    for (auto _ : state) loop();
    bench::report_allocations(state, loop);
    benchmark::DoNotOptimize(sink.load());
}

void BM_ParallelForDispatch(benchmark::State& state) {
    measure_dispatch(state, [](auto&&... args) { tp::parallel_for(args...); });
}
BENCHMARK(BM_ParallelForDispatch)->Arg(64)->Arg(4096)->UseRealTime();

/// The same loop with one share per worker, as batch steps run.
void BM_ParallelForByShareDispatch(benchmark::State& state) {
    measure_dispatch(state, [](auto&&... args) { tp::parallel_for_by_share(args...); });
}
BENCHMARK(BM_ParallelForByShareDispatch)->Arg(64)->Arg(4096)->UseRealTime();

int halve(int first, int last) {
    if (last - first == 1) return 1;
    const int middle = first + (last - first) / 2;
    int left = 0;
    int right = 0;
    tp::fork_join([&] { left = halve(first, middle); }, [&] { right = halve(middle, last); });
    return left + right;
}

void BM_ForkJoinHalving(benchmark::State& state) {
    const auto leaves = static_cast<int>(state.range(0));
    const auto split = [&] { benchmark::DoNotOptimize(halve(0, leaves)); };
    split();
    for (auto _ : state) split();
    bench::report_allocations(state, split);
}
BENCHMARK(BM_ForkJoinHalving)->Arg(2)->Arg(64)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
