// The render client's sync of 1,024 worlds of 30 links: the client packs the
// link poses into one frame, the headless render service takes it and
// writes every link visual's transform. Timed from the sync call until the
// service has written the last transform.

#include <vorrik_render/client.hpp>
#include <vorrik_render/service/render_delegate.hpp>
#include <vorrik_render/transform/pose_sync.hpp>

#include <zirivirid/visual/scene_visualization.hpp>

#include <render_platform/app/transform.hpp>
#include <render_platform/app/world.hpp>

#include <benchmark/benchmark.h>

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

void BM_SyncLinkPoses(benchmark::State& state) {
    vorrik_render::options::AppOptions options;
    options.headless = true;
    // The scenes' link visuals, as a spawn leaves them.
    auto app = vorrik_render::client::RenderApp::start(options);
    auto done = std::make_shared<std::atomic<int>>(0);
    queue_on_service(app, [done](rp::World& world) {
        for (int w = 0; w < kWorlds; ++w) {
            zirivirid::scene::SceneVisualization visualization;
            for (int l = 0; l < kLinks; ++l) visualization.links.push_back(world.spawn(rp::Transform{}));
            world.spawn(std::move(visualization));
        }
        done->fetch_add(1, std::memory_order_release);
    });
    app.sync_inner({}, false);
    wait_for(*done, 1);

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
BENCHMARK(BM_SyncLinkPoses)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
