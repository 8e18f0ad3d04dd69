#pragma once

// Why a case's projected sweeps stopped: the verdicts on each island's last
// sweep, summed over counted steps, as counters of the case.

#include <rararerud_core/algorithm/impulse_method/report.hpp>
#include <rararerud_core/solver/types.hpp>

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace bench {

/// The verdicts of one step's islands, added up step by step.
struct StopCounts {
    std::array<std::uint64_t, rararerud_core::solver::kStopReasons> islands{};

    void add(const rararerud_core::algorithm::impulse_method::SolveConstraintsReport& report) {
        for (std::size_t k = 0; k < islands.size(); ++k) islands[k] += report.unilateral_stops[k];
    }

    /// "stop_<verdict>": islands a step whose projected sweeps ended on that
    /// verdict, each verdict met at least once.
    void report(benchmark::State& state, int steps) const {
        static constexpr std::array<const char*, rararerud_core::solver::kStopReasons> kNames{
            "not_swept", "rows_unsettled", "no_change", "repeated_rounding", "mid_period",
            "rounding",  "not_shrinking",  "contracted", "far"};
        for (std::size_t k = 0; k < islands.size(); ++k) {
            if (islands[k] == 0 || k == std::size_t(rararerud_core::solver::StopReason::kNotSwept)) continue;
            state.counters[std::string("stop_") + kNames[k]] = static_cast<double>(islands[k]) / steps;
        }
    }
};

}  // namespace bench
