// Mesh loading and cooking: binary STL reading (bytes per second) and the
// single convex hull of a 100,000-vertex mesh.

#include <common_compiler/mesh/reader.hpp>
#include <rararerud_mesh_cooking/toolkit/single_convex.hpp>

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

namespace {

common_compiler::Bytes random_binary_stl(std::uint32_t faces) {
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
    // A binary STL has an 80-byte header, a 4-byte face count and 50 bytes per face, so 200,000
    // faces take 10,000,084 bytes. Widening faces first keeps the product from wrapping at 32
    // bits.
    common_compiler::Bytes out(84 + 50 * std::size_t{faces}, 0);
    std::memcpy(out.data() + 80, &faces, 4);
    for (std::size_t k = 0; k < faces; ++k) {
        // Twelve floats are the normal and three corners, 48 bytes. The last two bytes of each
        // record stay zero. The normals are random as well and do not match their triangles.
        float values[12];
        for (float& v : values) v = coordinate(rng);
        std::memcpy(out.data() + 84 + 50 * k, values, sizeof values);
    }
    return out;
}

void BM_ReadBinaryStl(benchmark::State& state) {
    const common_compiler::Bytes file = random_binary_stl(static_cast<std::uint32_t>(state.range(0)));
    for (auto _ : state) {
        const common_compiler::assets::MeshData mesh = common_compiler::read_stl_buf(file);
        benchmark::DoNotOptimize(mesh.vertices.data());
    }
    // Counts the whole file per iteration, header included, for the bytes-per-second figure.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}

// Vertices on the unit sphere (every one on the hull) or inside the ball.
rararerud_mesh_cooking::toolkit::CanonicalMesh cloud(std::size_t count, bool surface) {
    std::mt19937 rng(2);
    std::normal_distribution<float> gaussian;
    std::uniform_real_distribution<float> uniform;
    rararerud_mesh_cooking::toolkit::CanonicalMesh mesh;
    mesh.name = "cloud";
    for (std::size_t i = 0; i < count; ++i) {
        // Three independent normal values scaled to unit length give directions spread evenly over
        // the sphere.
        const Eigen::Vector3f direction = Eigen::Vector3f(gaussian(rng), gaussian(rng), gaussian(rng)).normalized();
        // The volume within radius r grows as r cubed, so the cube root spreads points evenly
        // through the ball: a draw of 0.125 gives radius 0.5.
        mesh.vertices.push_back(surface ? direction : direction * std::cbrt(uniform(rng)));
    }
    return mesh;
}

void BM_SingleConvexHull(benchmark::State& state) {
    const auto mesh = cloud(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
    std::size_t triangles = 0;
    for (auto _ : state) {
        const auto result = rararerud_mesh_cooking::toolkit::build_single_convex_hull(mesh, std::nullopt);
        // std::get throws if the result holds something other than a Hull, so a failed build can't
        // pass as a timing.
        triangles = std::get<rararerud_mesh_cooking::toolkit::Hull>(result).data.triangles.size();
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}

}  // namespace

BENCHMARK(BM_ReadBinaryStl)->Arg(200'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SingleConvexHull)->ArgNames({"vertices", "surface"})->Args({100'000, 0})->Args({100'000, 1})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
