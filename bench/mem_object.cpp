// Cost of taking and giving back pooled scratch on a warmed thread.

#include "allocation_counter.hpp"

#include "vorrik_utils/mem/object.hpp"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using vorrik_utils::mem::mem_pool;

void take_sized_floats(benchmark::State& state) {
    const auto len = static_cast<std::size_t>(state.range(0));
    const auto once = [&] {
        // The list goes back to the pool at the end of the lambda, so one call is a full take and
        // return.
        auto list = mem_pool().take_sized<float>(len);
        benchmark::DoNotOptimize(list->data());
    };
    // The first call leaves a list in the pool for the later ones to reuse.
    once();
    for (auto _ : state) once();
    bench::report_allocations(state, once);
}
BENCHMARK(take_sized_floats)->Arg(0)->Arg(64)->Arg(4096);

void take_nested_lists(benchmark::State& state) {
    const auto once = [] {
        // a and b have the same type and are held together, so the pool must supply two separate
        // objects. They are given back in reverse order.
        auto a = mem_pool().take<std::vector<int>>();
        auto b = mem_pool().take<std::vector<int>>();
        auto c = mem_pool().take<std::vector<double>>();
        benchmark::DoNotOptimize(&*a);
        benchmark::DoNotOptimize(&*b);
        benchmark::DoNotOptimize(&*c);
    };
    once();
    for (auto _ : state) once();
    bench::report_allocations(state, once);
}
BENCHMARK(take_nested_lists);

}  // namespace

BENCHMARK_MAIN();
