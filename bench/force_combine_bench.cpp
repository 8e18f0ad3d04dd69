// Contact force-model blending as the contact pipeline does it once per
// contact of equal-priority materials: 1024 pairs of random models, half of
// them of the same kind, each blended with its mix weight.

#include "tarquen_scene_descriptor/force.hpp"

#include <benchmark/benchmark.h>

#include "allocation_counter.hpp"

#include <random>
#include <vector>

namespace {

using tarquen_scene_descriptor::force::ConstraintForceModel;
using tarquen_scene_descriptor::force::force_mix_weight;

// One blend job: two models and the mix weight belonging to each, drawn before timing starts so
// that the timed loop does no random work.
struct Pair {
    ConstraintForceModel a, b;
    float mix_a, mix_b;
};

// Picks one of the four kinds with equal chance. Stiffness-like first values reach 1000 and second
// values 10, while the Hard parameters stay below 1.
ConstraintForceModel random_model(std::mt19937& rng) {
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    switch (rng() % 4) {
        case 0: return {ConstraintForceModel::Hard{value(rng), value(rng)}};
        case 1: return {ConstraintForceModel::ForceSpring{{1000 * value(rng), 10 * value(rng)}}};
        case 2: return {ConstraintForceModel::AccelerationSpring{{1000 * value(rng), 10 * value(rng)}}};
        default: return {ConstraintForceModel::Impedance{{{1000 * value(rng), 10 * value(rng)}, {value(rng), value(rng), 0.001f, 0.5f, 2}}}};
    }
}

void BM_Combine(benchmark::State& state) {
    // The fixed seed gives the same 1024 pairs on every run, which keeps timings comparable.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> mix(0.0f, 2.0f);
    std::vector<Pair> pairs(1024);
    for (Pair& pair : pairs) {
        pair.a = random_model(rng);
        // Half of the pairs copy the first model outright. A fresh draw still lands on the same
        // kind one time in four, so about 5/8 of the pairs share a kind.
        pair.b = rng() % 2 ? pair.a : random_model(rng);
        // One weight in eight is exactly zero, so about one pair in 64 asks force_mix_weight to
        // blend two zero weights.
        pair.mix_a = rng() % 8 ? mix(rng) : 0.0f;
        pair.mix_b = rng() % 8 ? mix(rng) : 0.0f;
    }
    // Shared by the timed loop and the allocation count, so both measure the same work.
    const auto combine_all = [&] {
        for (const Pair& pair : pairs) {
            const ConstraintForceModel blended = pair.a.combine(pair.b, force_mix_weight(pair.mix_a, pair.mix_b));
            benchmark::DoNotOptimize(blended);
        }
    };
    for (auto _ : state) combine_all();
    bench::report_allocations(state, combine_all);
    state.SetItemsProcessed(state.iterations() * std::int64_t(pairs.size()));
}
BENCHMARK(BM_Combine);

}  // namespace

BENCHMARK_MAIN();
