// A windowed frame of the shell at 1280 x 720: the 30-link robot seen by the
// system camera, one ImGui panel, presented through GLFW and a lavapipe
// swapchain on an X server of the benchmark's own (target 30 frames per
// second). Under Xvfb FIFO presentation has no vertical blank to wait for,
// so frames run unpaced. Prints the frames per second of the whole frame,
// of the same frame without the robot (clear, GUI and presentation), and
// the allocations per warmed-up frame on every thread.
//
//   window_frame_bench [--frames F]

#include "allocation_counter.hpp"
#include "thirty_link_robot.hpp"
#include "windowed_bench.hpp"

#include <zirivirid/app/zirivirid.hpp>
#include <zirivirid/world_ext/app_world_helper.hpp>

#include <render_platform/app/app.hpp>

#include <imgui.h>

#include <fmt/format.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

namespace rp = render_platform::app;
using Clock = std::chrono::steady_clock;

class PanelDelegate final : public zirivirid::app::AppDelegate {
public:
    void configure_app(rp::App&) override {}
    void setup(rp::World&) override {}
    void on_scene_spawned(zirivirid::app::SceneSpawnedContext&) override {}
    void on_update(rp::World&) override {
        ImGui::SetNextWindowPos(ImVec2(20, 20));
        ImGui::SetNextWindowSize(ImVec2(260, 160));
        ImGui::Begin("bench panel");
        ImGui::Text("frame %d", ImGui::GetFrameCount());
        ImGui::Button("button");
        ImGui::End();
    }
    void on_panic(rp::World&) override {}
};

struct Figure {
    double frames_per_second = 0;
    double allocations_per_frame = 0;
};

Figure measure(bool robot, int frames) {
    zirivirid::app::AppSettings settings;
    settings.title = "window bench";
    settings.continuous_update = true;
    if (robot) settings.setup_scene.scene = zirivirid::app::SceneModel{bench::thirty_link_model()};
    std::unique_ptr<rp::App> app = zirivirid::app::ZiriviRid(std::move(settings), std::make_unique<PanelDelegate>()).build();
    app->finish();
    app->update();
    // From 5 m beside the robot's middle, looking at it.
    Eigen::Quaternionf facing = Eigen::Quaternionf::FromTwoVectors(-Eigen::Vector3f::UnitZ(), -Eigen::Vector3f::UnitX());
    zirivirid::world_ext::AppWorldHelper(app->world()).set_system_camera_pose(Eigen::Vector3f(5, 0, 3), facing);
    for (int i = 0; i < 10; ++i) app->update();
    const std::size_t allocations = bench::allocations_on_every_thread();
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < frames; ++i) app->update();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return Figure{frames / seconds, double(bench::allocations_on_every_thread() - allocations) / frames};
}

}  // namespace

int main(int argc, char** argv) {
    const bench::WindowedBench run(argc, argv);
    const int frames = run.frames;
    const Figure full = measure(true, frames);
    const Figure empty = measure(false, frames);
    fmt::print("window frame 1280 x 720, 30-link robot and one ImGui panel: {:.1f} frames/s ({:.2f} ms), {:.1f} allocations/frame\n",
               full.frames_per_second, 1000.0 / full.frames_per_second, full.allocations_per_frame);
    fmt::print("window frame 1280 x 720, clear, ImGui panel and presentation only: {:.1f} frames/s ({:.2f} ms), {:.1f} allocations/frame\n",
               empty.frames_per_second, 1000.0 / empty.frames_per_second, empty.allocations_per_frame);
    return 0;
}
