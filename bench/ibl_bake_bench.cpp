// bake_map_strict on lavapipe or a GPU: a 256 × 128 sky at 64 samples (both
// runs, specular then diffuse). With --large, also one 2048 × 1024 sky at
// 1,024 samples, which takes minutes on a CPU device.

#include <vorrik_ibl_baker/bake.hpp>

#include <benchmark/benchmark.h>
#include <stb_image_write.h>
#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

/// A sky brightening towards the zenith, a small bright sun and a dim ground.
fs::path write_sky(const fs::path& dir, int width, int height) {
    // The cast widens the product to size_t before the multiplications. A 2048 × 1024 sky holds
    // 6,291,456 floats.
    std::vector<float> pixels;
    pixels.reserve(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        // Rows are sampled at their centres and run from the top down. With 128 rows, elevation
        // goes from about 0.496 to -0.496 and is never exactly 0, as the height is even.
        const float elevation = 0.5f - (y + 0.5f) / height;  // +0.5 at the top row
        for (int x = 0; x < width; ++x) {
            // Offsets from the sun's centre are fractions of the width and the height, and 0.0004
            // is a radius of 0.02 squared. At 256 × 128 the disc reaches about 5 pixels sideways
            // and 2.6 rows up and down.
            const float dx = (x + 0.5f) / width - 0.3f;
            const float dy = elevation - 0.25f;
            const bool sun = dx * dx + dy * dy < 0.0004f;
            if (sun) {
                pixels.insert(pixels.end(), {60.0f, 55.0f, 45.0f});
            } else if (elevation > 0) {
                pixels.insert(pixels.end(), {0.3f + elevation, 0.5f + elevation, 1.0f + 2 * elevation});
            } else {
                pixels.insert(pixels.end(), {0.15f, 0.12f, 0.1f});
            }
        }
    }
    const fs::path path = dir / ("sky" + std::to_string(width) + ".hdr");
    stbi_write_hdr(path.c_str(), width, height, 3, pixels.data());
    return path;
}

fs::path scratch() {
    // mkdtemp overwrites the six X characters in place, so the pattern must be a writable string.
    // The returned pointer is copied into the path before the string is destroyed.
    std::string pattern = (fs::temp_directory_path() / "ibl-bench-XXXXXX").string();
    return mkdtemp(pattern.data());
}

void BM_BakeMapStrict(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const auto samples = static_cast<std::uint32_t>(state.range(1));
    const fs::path dir = scratch();
    const fs::path sky = write_sky(dir, width, width / 2);
    // The sky is written before the loop, so only the bake is timed. Each iteration bakes into the
    // same output folder.
    for (auto _ : state) vorrik_ibl_baker::bake_map_strict(sky, dir / "out", samples);
    state.counters["cube_side"] = width / 4;
    state.counters["samples"] = samples;
    fs::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
    bool large = false;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--large") == 0) {
            large = true;
        } else {
            // The program name at index 0 is kept too, since the benchmark library expects it
            // there.
            args.push_back(argv[i]);
        }
    }
    // The iteration count is fixed because one bake is long. Wall time is used since CPU time
    // would leave out waiting for a GPU.
    benchmark::RegisterBenchmark("BM_BakeMapStrict", BM_BakeMapStrict)
        ->Args({256, 64})
        ->Unit(benchmark::kSecond)
        ->Iterations(3)
        ->UseRealTime();
    if (large) {
        benchmark::RegisterBenchmark("BM_BakeMapStrict", BM_BakeMapStrict)
            ->Args({2048, 1024})
            ->Unit(benchmark::kSecond)
            ->Iterations(1)
            ->UseRealTime();
    }
    int count = static_cast<int>(args.size());
    // Initialize takes out the flags it recognises and lowers count to match.
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
