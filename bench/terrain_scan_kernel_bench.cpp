// One world's terrain scan: 200 points (a 20 × 10 pattern) under a frame
// over a 64 × 64 height field, the per-world body of `TerrainScanner.scan`;
// 64 frame poses taken in turn, with the field level and tilted. Items are
// scan points.

#include "rararerud_per_world_kernels/hfield_sampling.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <vector>

namespace {

namespace k = rararerud_py::kernels;

// Argument 0 scans a level field and 1 a tilted one. All inputs are made before the timed loop
// from a fixed seed, so both cases scan the same heights and frames.
void BM_ScanOneWorld(benchmark::State& state) {
    rararerud_core::model::hfield::HField field;
    field.nrow = 64;
    field.ncol = 64;
    // 64 samples along a side enclose 63 cells, which makes the field 20 wide.
    field.cell_size = {20.0f / 63.0f, 20.0f / 63.0f};
    const k::HFieldSampleGrid grid = k::HFieldSampleGrid::of(field);
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<float> heights(64 * 64);
    for (float& h : heights) h = unit(rng);
    std::vector<std::array<float, 2>> offsets;
    for (int y = 0; y < 10; ++y) {
        // The pattern is centred on the frame: x runs from -1 to 1 in steps of 2/19, y from -0.5
        // to 0.5 in steps of 1/9.
        for (int x = 0; x < 20; ++x) offsets.push_back({-1.0f + 2.0f * x / 19.0f, -0.5f + y / 9.0f});
    }
    std::vector<k::Pose> frames;
    for (int i = 0; i < 64; ++i) {
        frames.push_back({Eigen::Quaternionf(Eigen::AngleAxisf(3.14159f * unit(rng), Eigen::Vector3f::UnitZ())),
                          {8.0f * unit(rng), 8.0f * unit(rng), 1.0f}});
    }
    const k::Pose placed{state.range(0) == 0
                             ? Eigen::Quaternionf::Identity()
                             : Eigen::Quaternionf(Eigen::AngleAxisf(0.2f, Eigen::Vector3f(1, 1, 0).normalized())),
                         {0.1f, -0.2f, 0.3f}};
    // Allocated once and overwritten by each scan, so the loop does not time this allocation.
    std::vector<float> row(offsets.size());
    std::size_t next = 0;
    for (auto _ : state) {
        // The pose changes on each iteration and starts over after 64.
        k::scan_terrain(heights, grid, placed, frames[next++ % frames.size()], offsets, false, row);
        benchmark::DoNotOptimize(row.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(offsets.size()));
    state.SetLabel(state.range(0) == 0 ? "level field" : "tilted field");
}

BENCHMARK(BM_ScanOneWorld)->DenseRange(0, 1);

}  // namespace

BENCHMARK_MAIN();
