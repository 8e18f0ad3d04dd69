// Converting an articulated robot of 30, 100 and 300 links: `compile_file`
// end to end from USDA and from USDC, and the conversion alone on a stage
// already opened, and the conversion rules alone on a scene held in memory.
// The per-link counter stays flat when growth is linear. Then the 30-link
// robot with visual meshes, split into open, schema reads and conversion.

#include "test_support/usd/memory_usd_scene.hpp"
#include "test_support/usd/mesh_robot.hpp"
#include "test_support/usd/crate_writer.hpp"
#include "usd_robot.hpp"
#include "usd2tsd/convert.hpp"

#include <rararerud/loader.hpp>

#include <benchmark/benchmark.h>

#include <fstream>


namespace {

// The directory is looked up once ahead of the loop, so only compile_file is timed, and it starts
// from the path again in each iteration.
void compile(benchmark::State& state, const char* file) {
    const int links = static_cast<int>(state.range(0));
    const auto path = bench::usd_robot_directory(links) / file;
    for (auto _ : state) benchmark::DoNotOptimize(usd2tsd::convert::compile_file(path));
    bench::per_link(state, links);
}

void BM_CompileUsda(benchmark::State& state) { compile(state, "robot_flat.usda"); }
void BM_CompileUsdc(benchmark::State& state) { compile(state, "robot_flat.usdc"); }

void BM_ConvertOpenedStage(benchmark::State& state) {
    const int links = static_cast<int>(state.range(0));
    // The stage is opened once, and all iterations convert from this one source, so the cost of
    // opening stays out of the time.
    const usd2tsd::StageSceneSource source(tarquen_usd_scene::UsdStage::open(bench::usd_robot_directory(links) / "robot_flat.usda"));
    for (auto _ : state) benchmark::DoNotOptimize(usd2tsd::convert::convert(source, "robot_flat.usda"));
    bench::per_link(state, links);
}

// Builds a chain in which each link hangs on the one before it. With 30 links that is 30 bodies
// and 29 revolute joints, the last body standing at x = 14.5.
void BM_ConvertMemoryScene(benchmark::State& state) {
    const int links = static_cast<int>(state.range(0));
    usd2tsd::testing::MemoryUsdScene scene;
    scene.body("/Robot/Link_0");
    for (int i = 1; i < links; ++i) {
        const std::string link = "/Robot/Link_" + std::to_string(i);
        scene.body(link, Eigen::Vector3d(0.5 * i, 0, 0));
        // The joint must be bound by reference: the limits and the drive set below have to land in
        // the scene's own entry, not in a copy. Both bodies it names have been added by this
        // point.
        auto& joint = scene.joint("/Robot/Joint_" + std::to_string(i), tarquen_usd_scene::joint_kind::Revolute{},
                                  "/Robot/Link_" + std::to_string(i - 1), link);
        joint.lower_limit = -90.0;
        joint.upper_limit = 90.0;
        // The drive is filled by position, so these values depend on the member order of its type.
        // Three optional members are left empty.
        joint.drives.push_back({"angular", "force", std::nullopt, std::nullopt, std::nullopt, 5.0, 100.0});
    }
    for (auto _ : state) benchmark::DoNotOptimize(usd2tsd::convert::convert(scene, "robot.usda"));
    bench::per_link(state, links);
}

/// The 30-link robot with a 2,000-triangle visual mesh in two subsets per
/// link, capsule colliders and two preview-surface materials.
std::filesystem::path mesh_robot(const char* file) {
    namespace fs = std::filesystem;
    // The mesh robot uses the same file names as the plain robot, so it gets a subdirectory of its
    // own to keep the two apart.
    const auto dir = bench::usd_robot_directory(30) / "meshes";
    // Only the directory's existence is tested. While it exists its files are reused as they are,
    // so new arguments to mesh_robot_usda take effect only once the directory is gone.
    if (!fs::exists(dir)) {
        fs::create_directories(dir);
        const std::string text = usd2tsd::testing::mesh_robot_usda(30, 20, 50);
        std::ofstream(dir / "robot_flat.usda") << text;
        // Both files come from the same text, which makes the usda and usdc runs comparable.
        // Binary mode keeps the crate bytes free of newline translation, and each temporary stream
        // closes at the end of its statement, before the path is returned.
        std::ofstream(dir / "robot_flat.usdc", std::ios::binary) << usd_fixtures::usda_to_usdc(text);
    }
    return dir / file;
}

// mesh_robot runs before the loop, so writing the files on first use is not measured.
void BM_MeshRobotCompileFile(benchmark::State& state, const char* file) {
    const auto path = mesh_robot(file);
    for (auto _ : state) benchmark::DoNotOptimize(usd2tsd::convert::compile_file(path));
}

// The opened stage is a temporary, so its destruction is part of each iteration.
void BM_MeshRobotOpen(benchmark::State& state, const char* file) {
    const auto path = mesh_robot(file);
    for (auto _ : state) benchmark::DoNotOptimize(tarquen_usd_scene::UsdStage::open(path));
}

void BM_MeshRobotReads(benchmark::State& state, const char* file) {
    const usd2tsd::StageSceneSource source(tarquen_usd_scene::UsdStage::open(mesh_robot(file)));
    for (auto _ : state) {
        // Fresh diagnostics for each iteration keep messages from piling up over the run and
        // making later iterations do more work.
        usd2tsd::diagnostic::ConverterDiagnostics diagnostics;
        benchmark::DoNotOptimize(usd2tsd::convert::collect_pending_schemas(source, "robot_flat", diagnostics));
    }
}

/// Everything after the reads: rigid bodies, joints, materials, geometry, the world.
void BM_MeshRobotConversion(benchmark::State& state) {
    // The stage serves only to fill the memory scene. The timed loop converts from that copy and
    // makes no schema reads on the stage.
    const usd2tsd::StageSceneSource stage(tarquen_usd_scene::UsdStage::open(mesh_robot("robot_flat.usda")));
    usd2tsd::testing::MemoryUsdScene scene;
    tarquen_usd_scene::UsdSchemaReadContext context;
    // One context is shared by the scene data and all the reads of prims below.
    scene.scene_data = stage.read_scene_data(context);
    for (const auto& prim : stage.prim_paths()) {
        // Every prim is added with its world matrix, even when none of the four reads returns a
        // value. The reads are independent, so one prim can enter several maps, and an empty
        // result leaves no entry.
        scene.add_prim(prim);
        scene.matrices[prim] = stage.world_matrix(prim);
        if (auto body = stage.read_body(prim, context)) scene.bodies[prim] = *body;
        if (auto joint = stage.read_joint(prim, context)) scene.joints[prim] = *joint;
        if (auto material = stage.read_material(prim, context)) scene.materials[prim] = *material;
        if (auto geometry = stage.read_geometry(prim, context)) scene.geometries[prim] = *geometry;
    }
    for (auto _ : state) benchmark::DoNotOptimize(usd2tsd::convert::convert(scene, "robot_flat.usda"));
}

/// The front end's whole road: the file loaded, converted and compiled into a model.
void BM_FrontLoadAndCompile(benchmark::State& state) {
    const auto path = bench::usd_robot_directory(30) / "robot_flat.usda";
    // The loader is built anew in each iteration, so no loader state carries over from one load to
    // the next.
    for (auto _ : state) benchmark::DoNotOptimize(rararerud::loader::SceneLoaderFromFile{path}.try_load());
}

BENCHMARK(BM_FrontLoadAndCompile)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MeshRobotCompileFile, usda, "robot_flat.usda")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MeshRobotCompileFile, usdc, "robot_flat.usdc")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MeshRobotOpen, usda, "robot_flat.usda")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MeshRobotOpen, usdc, "robot_flat.usdc")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MeshRobotReads, usda, "robot_flat.usda")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MeshRobotReads, usdc, "robot_flat.usdc")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshRobotConversion)->Unit(benchmark::kMillisecond);
// The functions from here on read state.range(0) as their link count, so each needs an Arg. Those
// registered above work on a fixed 30-link robot and take none.
BENCHMARK(BM_CompileUsda)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileUsdc)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertOpenedStage)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertMemoryScene)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
