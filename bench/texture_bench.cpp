// BC3 compression with a full mip chain of a 2048 x 2048 photo-like image,
// the work of loading one large compressed texture. The shared pool has
// `--threads=N` workers (default 16); run once with 1 and once with 16:
//   texture_bench --threads=1
//   texture_bench --threads=16
// Target: at most 1.5 s per image on 16 threads.

#include <render_toolkit/io/texture/build.hpp>

#include <vorrik_utils/thread_pool.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string_view>
#include <vector>

namespace {

using render_toolkit::io::texture::CompressedLevels;

/// Smooth colour fields with fine noise and a few hard edges, like a photo.
std::vector<std::uint8_t> photo(std::uint32_t side) {
    std::mt19937 rng(3);
    std::normal_distribution<float> noise(0.0f, 4.0f);
    std::vector<std::uint8_t> out(std::size_t(side) * side * 4);
    for (std::uint32_t y = 0; y < side; ++y) {
        for (std::uint32_t x = 0; x < side; ++x) {
            const float u = float(x) / side;
            const float v = float(y) / side;
            const float edge = (u + 0.3f * std::sin(9.0f * v)) > 0.6f ? 40.0f : 0.0f;
            const float c[3] = {120 + 90 * std::sin(7 * u + 3 * v) + edge, 110 + 80 * std::cos(5 * v - 4 * u), 100 + 70 * std::sin(11 * u * v) - edge};
            std::uint8_t* px = &out[(std::size_t(y) * side + x) * 4];
            for (int i = 0; i < 3; ++i) px[i] = static_cast<std::uint8_t>(std::clamp(c[i] + noise(rng), 0.0f, 255.0f));
            px[3] = 255;
        }
    }
    return out;
}

void BM_Bc3WithMips2048(benchmark::State& state) {
    const std::vector<std::uint8_t> source = photo(2048);
    for (auto _ : state) {
        auto result = render_toolkit::io::texture::compress_rgba8_raw_to_gpu_with_mips(source, 2048, 2048, true);
        benchmark::DoNotOptimize(std::get<CompressedLevels>(result).data.data());
    }
    state.counters["threads"] = double(vorrik_utils::thread_pool::native::thread_pool().num_threads());
    state.counters["levels"] = 12;
}
// CPU time of the whole process: on a loaded machine CPU time / threads is
// the wall time an idle one would take.
BENCHMARK(BM_Bc3WithMips2048)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t threads = 16;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("--threads=")) {
            threads = std::strtoull(argv[i] + std::strlen("--threads="), nullptr, 10);
        } else {
            rest.push_back(argv[i]);
        }
    }
    vorrik_utils::thread_pool::init({.num_threads = std::max<std::uint64_t>(threads, 1), .core_ids = std::nullopt});
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
