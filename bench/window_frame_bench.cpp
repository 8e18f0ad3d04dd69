// A windowed frame of the shell at 1280 x 720: the 30-link robot seen by the
// system camera, one ImGui panel, presented through GLFW and a lavapipe
// swapchain on an X server of the benchmark's own (target 30 frames per
// second). Under Xvfb FIFO presentation has no vertical blank to wait for,
// so frames run unpaced. Prints the frames per second of the whole frame,
// of the same frame without the robot (clear, GUI and presentation), and
// the allocations per warmed-up frame on every thread. The robot's scene
// gets a directional light with the scene visuals' cascades; blocks of
// frames with its shadows on and off alternate in the run (target:
// shadows add at most 30 % to the frame).
//
//   window_frame_bench [--frames F]

#include "allocation_counter.hpp"
#include "thirty_link_robot.hpp"
#include "windowed_bench.hpp"

#include <zirivirid/app/zirivirid.hpp>
#include <zirivirid/world_ext/app_world_helper.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/render/light.hpp>
#include <render_toolkit/render_layers_utils.hpp>
#include <render_toolkit/spawn/light.hpp>

#include <imgui.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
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

/// With the robot: the figures with shadows on and off, in alternating blocks; without: the same figure twice.
std::array<Figure, 2> measure(bool robot, int frames) {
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
    namespace rr = render_platform::render;
    rp::Entity sun;
    if (robot) {
        rr::DirectionalLight light{Eigen::Vector3f::Ones(), 10000.0f};
        light.shadows_enabled = true;
        rp::Transform placed;
        placed.rotation = Eigen::Quaternionf::FromTwoVectors(-Eigen::Vector3f::UnitZ(), Eigen::Vector3f(0.4f, 0.3f, -1.0f).normalized());
        // On the system layers, as a file's shared light: it shadows the robot's meshes.
        sun = app->world().spawn(light, placed, render_toolkit::spawn::light::cascade_config(0.1f),
                                 render_toolkit::render_layers_utils::default_system_render_layers(1, 8));
    }
    for (int i = 0; i < 10; ++i) app->update();
    std::array<Figure, 2> figures;
    std::array<double, 2> seconds{0, 0};
    std::array<std::size_t, 2> allocations{0, 0};
    const int block = std::max(frames / 4, 1);
    for (int b = 0; b < 4; ++b) {
        const bool on = robot && b % 2 == 0;
        if (robot) app->world().get_mut<rr::DirectionalLight>(sun)->shadows_enabled = on;
        app->update();
        const std::size_t before = bench::allocations_on_every_thread();
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < block; ++i) app->update();
        seconds[on ? 0 : 1] += std::chrono::duration<double>(Clock::now() - start).count();
        allocations[on ? 0 : 1] += bench::allocations_on_every_thread() - before;
    }
    for (int k = 0; k < 2; ++k) {
        const int measured = robot ? 2 * block : 4 * block;
        const int i = robot ? k : 1;
        figures[k] = Figure{measured / seconds[i], double(allocations[i]) / measured};
    }
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    const bench::WindowedBench run(argc, argv);
    const int frames = run.frames;
    const std::array<Figure, 2> full = measure(true, frames);
    const Figure empty = measure(false, frames)[0];
    for (int k = 0; k < 2; ++k) {
        fmt::print("window frame 1280 x 720, 30-link robot and one ImGui panel, shadows {}: {:.1f} frames/s ({:.2f} ms), {:.1f} allocations/frame\n",
                   k == 0 ? "on" : "off", full[k].frames_per_second, 1000.0 / full[k].frames_per_second, full[k].allocations_per_frame);
    }
    fmt::print("shadows add {:.1f} % to the frame\n", 100.0 * (full[1].frames_per_second / full[0].frames_per_second - 1.0));
    fmt::print("window frame 1280 x 720, clear, ImGui panel and presentation only: {:.1f} frames/s ({:.2f} ms), {:.1f} allocations/frame\n",
               empty.frames_per_second, 1000.0 / empty.frames_per_second, empty.allocations_per_frame);
    return 0;
}
