// Client gizmos synced every frame on a windowed render service: 10,000
// lines queued on the client state, flushed into sync commands, applied to
// the service world and drawn into the default gizmo group, in a 1280 x 720
// window presented through lavapipe on an X server of the benchmark's own,
// unpaced.
// Prints the milliseconds per frame of that building and uploading (target
// under 5 ms), the whole frame with and without the lines (their difference
// is what the gizmo draw costs on lavapipe), and the allocations per
// warmed-up frame of the building.
//
//   gizmo_sync_bench [--frames F]

#include "allocation_counter.hpp"
#include "windowed_bench.hpp"

#include <vorrik_render/client_slots.hpp>
#include <vorrik_render/gizmos/draw_gizmos.hpp>

#include <zirivirid/app/zirivirid.hpp>
#include <zirivirid/world_ext/app_world_helper.hpp>

#include <render_platform/app/app.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

namespace rp = render_platform::app;
namespace gz = vorrik_render::gizmos;
using Clock = std::chrono::steady_clock;

constexpr int kLines = 10'000;

/// Each frame: what one sync of the client does with its gizmos, then the
/// service's apply and draw.
class GizmoDelegate final : public zirivirid::app::AppDelegate {
public:
    explicit GizmoDelegate(int lines) : lines_(lines) { (void)client_.register_state(gz::GizmosCommands{}); }

    void configure_app(rp::App& app) override { app.insert_resource(gz::GizmosCommands{}); }
    void setup(rp::World&) override {}
    void on_scene_spawned(zirivirid::app::SceneSpawnedContext&) override {}
    void on_update(rp::World& world) override {
        const std::size_t allocations = bench::allocations_on_every_thread();
        const Clock::time_point start = Clock::now();
        gz::GizmosCommands& queued = client_.expect_mut<gz::GizmosCommands>();
        for (int i = 0; i < lines_; ++i) {
            const float a = 0.000628f * static_cast<float>(i);
            queued.draw_line({0.0f, 0.0f, 0.5f}, {std::cos(a), std::sin(a), 0.5f + 0.2f * std::sin(7 * a)}, {1.0f, 0.5f, 0.0f, 1.0f});
        }
        frame_.clear();
        gz::GizmosSyncSystem{}.flush(client_, frame_);
        for (auto& command : frame_) command->apply(world);
        gz::draw_gizmos(world);
        if (measuring_) {
            build_seconds_ += std::chrono::duration<double>(Clock::now() - start).count();
            allocations_ += bench::allocations_on_every_thread() - allocations;
        }
    }
    void on_panic(rp::World&) override {}

    bool measuring_ = false;
    double build_seconds_ = 0;
    std::size_t allocations_ = 0;

private:
    int lines_;
    vorrik_render::framework::state::ClientStateRegistry client_;
    vorrik_render::command::CommandList frame_;
};

struct Figure {
    double frame_ms = 0;
    double build_ms = 0;
    double build_allocations = 0;
};

Figure measure(int lines, int frames) {
    zirivirid::app::AppSettings settings;
    settings.title = "gizmo sync bench";
    settings.continuous_update = true;
    // Under Xvfb FIFO presentation paces frames at 60 per second; unpaced,
    // the frame time shows what the lines cost.
    settings.vsync = false;
    auto owned = std::make_unique<GizmoDelegate>(lines);
    GizmoDelegate* delegate = owned.get();
    std::unique_ptr<rp::App> app = zirivirid::app::ZiriviRid(std::move(settings), std::move(owned)).build();
    app->finish();
    app->update();
    // From 3 m above the fan of lines, looking down at it.
    zirivirid::world_ext::AppWorldHelper(app->world()).set_system_camera_pose(Eigen::Vector3f(0, 0, 3), Eigen::Quaternionf::Identity());
    for (int i = 0; i < 20; ++i) app->update();
    delegate->measuring_ = true;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < frames; ++i) app->update();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return Figure{1000.0 * seconds / frames, 1000.0 * delegate->build_seconds_ / frames,
                  static_cast<double>(delegate->allocations_) / frames};
}

}  // namespace

int main(int argc, char** argv) {
    const bench::WindowedBench run(argc, argv);
    const int frames = run.frames;
    // Interleaved rounds, so that a change in the shared machine's load touches both alike; medians.
    std::vector<Figure> fulls;
    std::vector<Figure> empties;
    for (int round = 0; round < 3; ++round) {
        fulls.push_back(measure(kLines, frames));
        empties.push_back(measure(0, frames));
    }
    const auto median = [](std::vector<Figure> figures) {
        std::ranges::sort(figures, {}, &Figure::frame_ms);
        return figures[figures.size() / 2];
    };
    const Figure full = median(fulls);
    const Figure empty = median(empties);
    fmt::print("{} line gizmos synced every frame, 1280 x 720: building and uploading {:.2f} ms/frame, {:.1f} allocations/frame\n",
               kLines, full.build_ms, full.build_allocations);
    fmt::print("whole frame with the lines {:.2f} ms, without {:.2f} ms: gizmo draw on lavapipe {:.2f} ms/frame\n", full.frame_ms,
               empty.frame_ms, full.frame_ms - empty.frame_ms);
    return 0;
}
