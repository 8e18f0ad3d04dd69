#pragma once

// The articulated USD robot of the reader's tests, written once per process
// and size as one flat USDA layer, the same as a USDC crate, and the
// composed set (root "robot.usda"); and the per-link time counter.

#include "test_support/usd/robot_usda.hpp"
#include "test_support/usd/crate_writer.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace bench {

inline std::filesystem::path usd_robot_directory(int links) {
    namespace fs = std::filesystem;
    const auto dir = fs::temp_directory_path() / ("usd-robot-bench-" + std::to_string(::getpid())) / std::to_string(links);
    if (!fs::exists(dir)) {
        fs::create_directories(dir);
        const auto layers = usd_fixtures::robot_usda(links);
        std::ofstream(dir / "robot_flat.usda") << layers.flat;
        std::ofstream(dir / "robot_flat.usdc", std::ios::binary) << usd_fixtures::usda_to_usdc(layers.flat);
        for (const auto& [name, text] : layers.composed) std::ofstream(dir / name) << text;
    }
    return dir;
}

/// Reports the time per link, flat when growth is linear.
inline void per_link(benchmark::State& state, int links) {
    state.counters["per_link"] = benchmark::Counter(
        static_cast<double>(links), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace bench
