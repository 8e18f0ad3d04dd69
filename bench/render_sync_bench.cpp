// The render client's sync of 1,024 worlds of a 30-link robot with a wrist
// camera: the client reads the link and camera poses of every world (or
// takes raw link poses), packs them into one frame, and the headless render
// service writes every link and camera visual's transform. Timed from the
// sync call until the service has written the last transform.

#include <vorrik_render/client.hpp>
#include <vorrik_render/service/render_delegate.hpp>
#include <vorrik_render/transform/pose_sync.hpp>

#include <zirivirid/visual/scene_visualization.hpp>

#include <rararerud/asset/loader.hpp>
#include <rararerud/compiler.hpp>
#include <rararerud/loader.hpp>
#include <rararerud/rararerud.hpp>
#include <rararerud_hl/model/viewer.hpp>

#include <render_platform/app/transform.hpp>
#include <render_platform/app/world.hpp>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

namespace rp = render_platform::app;
using vorrik_render::transform::Pose;

constexpr int kLinks = 30;
constexpr int kWorlds = 1024;

/// Runs `body` on the service world inside the frame that applies it.
struct OnService final : vorrik_render::command::SyncCommand {
    explicit OnService(std::function<void(rp::World&)> body) : body(std::move(body)) {}
    void apply(rp::World& world) override { body(world); }
    std::function<void(rp::World&)> body;
};

void queue_on_service(vorrik_render::client::RenderApp& app, std::function<void(rp::World&)> body) {
    app.states().expect_mut<vorrik_render::command::CommandQueue>().commands.push_back(std::make_unique<OnService>(std::move(body)));
}

void wait_for(const std::atomic<int>& done, int value) {
    while (done.load(std::memory_order_acquire) < value) std::this_thread::yield();
}

std::string thirty_link_urdf() {
    std::string out = R"(<robot name="snake"><link name="l0"><inertial><mass value="1"/><inertia ixx="0.01" iyy="0.01" izz="0.01" ixy="0" ixz="0" iyz="0"/></inertial></link>)";
    for (int i = 1; i < kLinks; ++i) {
        out += fmt::format(
            R"(<link name="l{0}"><inertial><origin xyz="0 0 0.1"/><mass value="0.5"/><inertia ixx="0.01" iyy="0.01" izz="0.01" ixy="0" ixz="0" iyz="0"/></inertial>)"
            R"(<visual><origin xyz="0 0 0.1"/><geometry><box size="0.04 0.04 0.15"/></geometry></visual></link>)"
            R"(<joint name="j{0}" type="revolute"><parent link="l{1}"/><child link="l{0}"/><origin xyz="0 0 0.2"/>)"
            R"(<axis xyz="0 1 0"/><limit lower="-1" upper="1" effort="5" velocity="2"/></joint>)",
            i, i - 1);
    }
    return out + "</robot>";
}

/// 1,024 worlds of the robot, with a camera on its last link.
rararerud::rararerud::RarareRud simulated_worlds() {
    const std::string text = thirty_link_urdf();
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    auto world = rararerud::loader::TsdLoaderFromBuf{std::nullopt, bytes, rararerud::loader::SceneFormat::Urdf}.try_load();
    tarquen_scene_descriptor::visual::Camera wrist;
    wrist.name = "wrist";
    tarquen_scene_descriptor::multibody::Link* last = &world.hierarchy.bodies.front().link;
    while (!last->children.empty()) last = &last->children.front();
    last->cameras.push_back(wrist);
    rararerud::rararerud::RarareRud sim;
    (void)sim.set_model(rararerud::compiler::compile_tsd(std::move(world), rararerud::asset::Loader{}));
    for (int w = 0; w < kWorlds; ++w) (void)sim.alloc_instance();
    sim.forward_kinematics();
    return sim;
}

/// A headless client whose service holds `links` link visuals and `cameras`
/// camera visuals per scene, as a spawn leaves them.
vorrik_render::client::RenderApp client_with_scenes(std::shared_ptr<std::atomic<int>> done, int links, int cameras) {
    vorrik_render::options::AppOptions options;
    options.headless = true;
    auto app = vorrik_render::client::RenderApp::start(options);
    queue_on_service(app, [done, links, cameras](rp::World& world) {
        for (int w = 0; w < kWorlds; ++w) {
            zirivirid::scene::SceneVisualization visualization;
            for (int l = 0; l < links; ++l) visualization.links.push_back(world.spawn(rp::Transform{}));
            for (int c = 0; c < cameras; ++c) visualization.cameras.push_back(world.spawn(rp::Transform{}));
            world.spawn(std::move(visualization));
        }
        done->fetch_add(1, std::memory_order_release);
    });
    app.sync_inner({}, false);
    wait_for(*done, 1);
    return app;
}

void BM_SyncSimulatedWorlds(benchmark::State& state) {
    const rararerud::rararerud::RarareRud sim = simulated_worlds();
    const std::size_t links = rararerud_hl::model::viewer::SceneTreeViewer(*sim.model()).apparent().links.size();
    auto done = std::make_shared<std::atomic<int>>(0);
    auto app = client_with_scenes(done, static_cast<int>(links), 1);
    vorrik_render::client::RenderApp::SceneWorlds selected{&*sim.model(), {}, false};
    for (const auto& instance : sim.instances.items) selected.worlds.push_back(&instance.state);
    int synced = 1;
    for (auto _ : state) {
        queue_on_service(app, [done](rp::World&) { done->fetch_add(1, std::memory_order_release); });
        app.sync_inner(selected, false);
        wait_for(*done, ++synced);
    }
    state.counters["worlds"] = kWorlds;
    state.counters["links"] = static_cast<double>(links);
}
BENCHMARK(BM_SyncSimulatedWorlds)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SyncRawLinkPoses(benchmark::State& state) {
    auto done = std::make_shared<std::atomic<int>>(0);
    auto app = client_with_scenes(done, kLinks, 0);

    std::vector<Pose> poses(std::size_t{kWorlds} * kLinks, Pose{0, 0, 0, 0, 0, 0, 1});
    int synced = 1;
    for (auto _ : state) {
        poses[0][0] += 1.0F;
        // Queued commands follow the pose command in the frame.
        queue_on_service(app, [done](rp::World&) { done->fetch_add(1, std::memory_order_release); });
        app.sync_inner(vorrik_render::client::RenderApp::RawPoses{poses}, false);
        wait_for(*done, ++synced);
    }
    state.counters["worlds"] = kWorlds;
    state.counters["links"] = kLinks;
}
BENCHMARK(BM_SyncRawLinkPoses)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
