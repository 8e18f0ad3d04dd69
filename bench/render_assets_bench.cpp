// Render-asset creation of a compiled model: the 30-link robot of the front
// end's compile benchmark (target under 50 ms without simplification, on one
// thread), with and without simplification, and 20 meshes of 50,000
// triangles each, whose simplification spreads over the worker pool. The
// speed-up is the ratio of BM_TwentyMeshesSimplified to
// BM_TwentyMeshesSimplifiedOneWorker, which builds a one-worker pool and so
// runs alone (filter it).

#include "thirty_link_robot.hpp"

#include <zirivirid/io/render/render_assets.hpp>

#include <render_toolkit/shader/pbr.hpp>

#include <rararerud/asset/loader.hpp>
#include <rararerud/compiler.hpp>
#include <rararerud/loader.hpp>
#include <render_platform/app/app.hpp>
#include <render_platform/app/asset_plugin.hpp>
#include <render_platform/render/material.hpp>
#include <vorrik_utils/thread_pool.hpp>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cmath>

namespace {

namespace tsd = tarquen_scene_descriptor;
namespace rp = render_platform;

// Compiled on the first call and then shared by both robot benchmarks. The call is evaluated as an
// argument of measure, before its timed loop, so compilation is never timed.
const rararerud_core::model::Model& robot() {
    static const rararerud_core::model::Model model = bench::thirty_link_model();
    return model;
}

// A wavy sheet of 2 · 125 · 200 = 50,000 triangles.
tsd::assets::MeshData sheet(int seed) {
    tsd::assets::MeshData mesh;
    // Vertex counts, one more than the cells each way: 126 · 201 = 25,326 vertices around 125 ·
    // 200 cells.
    constexpr std::uint32_t nx = 126, ny = 201;
    for (std::uint32_t j = 0; j < ny; ++j) {
        for (std::uint32_t i = 0; i < nx; ++i) {
            const float x = static_cast<float>(i) * 0.01f, y = static_cast<float>(j) * 0.01f;
            // The seed only shifts the phase of the sine, so the sheets share one grid and one
            // triangle list but differ in height.
            mesh.vertices.emplace_back(x, y, 0.02f * std::sin(5.0f * x + static_cast<float>(seed)) * std::cos(3.0f * y));
        }
    }
    std::vector<tsd::assets::Triangle> triangles;
    for (std::uint32_t j = 0; j + 1 < ny; ++j) {
        for (std::uint32_t i = 0; i + 1 < nx; ++i) {
            // Vertices are stored row by row, so a + 1 is the neighbour in x and a + nx the one in
            // y. For i = 0, j = 1, a is 126 and the cell gives (126, 127, 252) and (127, 253,
            // 252), both counter-clockwise seen from +z.
            const std::uint32_t a = j * nx + i;
            triangles.push_back({a, a + 1, a + nx});
            triangles.push_back({a + 1, a + nx + 1, a + nx});
        }
    }
    mesh.triangles = std::move(triangles);
    return mesh;
}

const rararerud_core::model::Model& twenty_meshes() {
    static const rararerud_core::model::Model model = [] {
        tsd::World world;
        for (int m = 0; m < 20; ++m) {
            // The same name goes on the mesh data, the asset and the geometry; the geometry refers
            // to its mesh by this name alone, so the asset's key and geometry.mesh must stay
            // equal.
            const std::string name = fmt::format("sheet{}", m);
            tsd::assets::MeshData data = sheet(m);
            data.name = name;
            tsd::assets::MeshAsset asset;
            asset.source.value = tsd::assets::MeshSource::Buffer{std::move(data)};
            world.assets.add_mesh(name, std::move(asset));
            tsd::multibody::geom::Geometry geometry;
            geometry.shape = tsd::multibody::geom::ShapeType::Mesh;
            geometry.mesh = name;
            geometry.size = {1, 1, 1};
            world.hierarchy.geoms.push_back(geometry);
        }
        return rararerud::compiler::compile_tsd(std::move(world), rararerud::asset::Loader{});
    }();
    return model;
}

// Times create_render_assets alone. The app supplies the asset server and the stores for meshes
// and materials, and is set up once, outside the loop.
void measure(benchmark::State& state, const rararerud_core::model::Model& model, bool simplify) {
    rp::app::App app;
    app.add_plugins(rp::app::AssetPlugin(), render_toolkit::shader::PbrShaderPlugin());
    rp::app::init_asset<rp::render::Mesh>(app);
    rp::app::init_asset<rp::render::StandardMaterial>(app);
    const auto& server = app.world().resource<rp::app::AssetServer>();
    for (auto _ : state) {
        auto assets = zirivirid::io::render::create_render_assets(model, server, simplify, {}, 1);
        benchmark::DoNotOptimize(assets);
        state.PauseTiming();
        // The stores take the values and drop them again, as between spawns.
        app.update();
        // The reset sits between two updates: the first runs while the assets are still held, the
        // second after they are released. Without it, the previous iteration's assets would still
        // be alive when the next timed call starts.
        assets = {};
        app.update();
        state.ResumeTiming();
    }
    state.counters["threads"] = static_cast<double>(vorrik_utils::thread_pool::native::thread_pool().num_threads());
}

void BM_RobotAssets(benchmark::State& state) { measure(state, robot(), false); }
BENCHMARK(BM_RobotAssets)->Unit(benchmark::kMillisecond);

void BM_RobotAssetsSimplified(benchmark::State& state) { measure(state, robot(), true); }
BENCHMARK(BM_RobotAssetsSimplified)->Unit(benchmark::kMillisecond);

void BM_TwentyMeshes(benchmark::State& state) { measure(state, twenty_meshes(), false); }
BENCHMARK(BM_TwentyMeshes)->Unit(benchmark::kMillisecond);

void BM_TwentyMeshesSimplified(benchmark::State& state) { measure(state, twenty_meshes(), true); }
BENCHMARK(BM_TwentyMeshesSimplified)->Unit(benchmark::kMillisecond);

void BM_TwentyMeshesSimplifiedOneWorker(benchmark::State& state) {
    // The library may call this function several times while it settles on an iteration count. The
    // static makes init run only once; a second attempt would find the pool already built and turn
    // a valid run into a skipped one.
    static const bool built = [] {
        try {
            vorrik_utils::thread_pool::init({.num_threads = 1, .core_ids = std::nullopt});
            return true;
        } catch (const vorrik_utils::thread_pool::ThreadPoolInitError&) {
            return false;
        }
    }();
    if (!built) {
        state.SkipWithError("the shared pool was built before: run this benchmark alone");
        // SkipWithError only marks the run as failed and does not leave the function, so without
        // this return the measurement would go ahead on a pool of another size.
        return;
    }
    // The threads counter that measure reports confirms the setting: it should read 1 here.
    // Dividing this time by that of BM_TwentyMeshesSimplified gives the speed-up, for example 800
    // ms against 200 ms is 4.
    measure(state, twenty_meshes(), true);
}
BENCHMARK(BM_TwentyMeshesSimplifiedOneWorker)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
