// Opening a scene file in a headless application: the 30-link URDF arm with
// its four STL meshes, written to a temporary folder, opened by
// `SpawnSceneFromFile` until `SceneSpawnedEvent`. Reports the milliseconds of
// each phase as the load steps mark them: the scene file read and parsed,
// the meshes read, the compile, and the render assets with the spawn.

#include "thirty_link_arm.hpp"

#include <zirivirid/app/zirivirid.hpp>
#include <zirivirid/command/scene_commands.hpp>
#include <zirivirid/event.hpp>

#include <test_support/mesh_files.hpp>
#include <test_support/scratch_directory.hpp>

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <fstream>
#include <memory>

namespace {

namespace rp = render_platform::app;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Step = zirivirid::event::SceneLoadEvent::Step;

/// When each step was seen; the last slot is the spawn's end.
using Marks = std::array<Clock::time_point, 8>;

// Opens the arm in a freshly built application on each iteration and splits the elapsed time into
// phases. Two observers stamp the clock into an array shared with the benchmark, one slot per load
// step and the last slot for the spawn, while the main loop keeps updating the app until the spawn
// is seen. Pairs of neighbouring slots then give the phase times, which are summed and averaged
// over the iterations. The delegate's hooks are empty, so it adds no work of its own to the
// frames.
class IdleDelegate final : public zirivirid::app::AppDelegate {
public:
    void configure_app(rp::App&) override {}
    void setup(rp::World&) override {}
    void on_scene_spawned(zirivirid::app::SceneSpawnedContext&) override {}
    void on_update(rp::World&) override {}
    void on_panic(rp::World&) override {}
};

// The parent folders come first because ofstream does not create them. The temporary stream closes
// at the end of its statement, so the bytes are written out before the function returns.
void write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

double ms(Clock::time_point from, Clock::time_point to) { return std::chrono::duration<double, std::milli>(to - from).count(); }

void BM_OpenThirtyLinkArm(benchmark::State& state) {
    // Declared before the loop so that the files outlive every iteration; they are written once
    // and read again each time.
    const vorrik_utils::testing::ScratchDirectory dir;
    write(dir / "arm/package.xml", "<package><name>arm</name></package>");
    write(dir / "arm/urdf/arm.urdf", bench::thirty_link_arm());
    const common_compiler::Bytes stl = common_compiler::test::stl_binary(common_compiler::test::unit_cube());
    for (int i = 0; i < bench::kArmMeshes; ++i) {
        write(dir / fmt::format("arm/meshes/l{}.stl", i), std::string(stl.begin(), stl.end()));
    }
    double descriptor = 0, meshes = 0, compile = 0, spawn = 0;
    for (auto _ : state) {
        // Building the app and running its first frame stay outside the measured time.
        state.PauseTiming();
        zirivirid::app::AppSettings settings;
        settings.headless = true;
        settings.log_level = vorrik_log::facade::Level::error;
        std::unique_ptr<rp::App> app = zirivirid::app::ZiriviRid(std::move(settings), std::make_unique<IdleDelegate>()).build();
        // Marks and flag are new for each iteration, so no time stamp carries over. Shared
        // ownership keeps them alive for the observers as well as for this function.
        auto marks = std::make_shared<Marks>();
        auto spawned = std::make_shared<bool>(false);
        app->add_observer(rp::observer("bench::steps", [marks](rp::Trigger<zirivirid::event::SceneLoadEvent> e) {
            // The step's enum value is the slot index, so it must stay below 8. A step reported
            // twice keeps its later time.
            if (e.event().step != Step::Failed) (*marks)[static_cast<std::size_t>(e.event().step)] = Clock::now();
        }));
        app->add_observer(rp::observer("bench::spawned", [marks, spawned](rp::Trigger<zirivirid::event::SceneSpawnedEvent>) {
            marks->back() = Clock::now();
            *spawned = true;
        }));
        app->finish();
        app->update();
        state.ResumeTiming();
        app->world().commands().queue(zirivirid::command::SpawnSceneFromFile{(dir / "arm/urdf/arm.urdf").string(), {}});
        // The frame cap turns a load that never spawns into an error instead of an endless loop.
        for (int frame = 0; frame < 1'000'000 && !*spawned; ++frame) app->update();
        if (!*spawned) {
            // SkipWithError does not leave the loop by itself, hence the return.
            state.SkipWithError("the arm did not spawn");
            return;
        }
        const Marks& m = *marks;
        // Only the spans 0-1, 2-3, 4-5 and 6-7 are summed. Time between them, such as from slot 1
        // to slot 2, belongs to no counter, so the four can add up to less than the reported time.
        descriptor += ms(m[0], m[1]);
        meshes += ms(m[2], m[3]);
        compile += ms(m[4], m[5]);
        spawn += ms(m[6], m[7]);
        // Tears the app down with the clock stopped; left to the end of the scope, its destruction
        // would be timed. The clock must run again before the next pass pauses it.
        state.PauseTiming();
        app.reset();
        state.ResumeTiming();
    }
    // kAvgIterations divides by the iteration count: a total of 120 ms over 10 iterations shows as
    // 12.
    const auto avg = [](double total) { return benchmark::Counter(total, benchmark::Counter::kAvgIterations); };
    state.counters["read_parse_ms"] = avg(descriptor);
    state.counters["mesh_read_ms"] = avg(meshes);
    state.counters["compile_ms"] = avg(compile);
    state.counters["assets_spawn_ms"] = avg(spawn);
}
BENCHMARK(BM_OpenThirtyLinkArm)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
