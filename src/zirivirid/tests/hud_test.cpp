// The HUD's text and frame rate, and its text entity on the 2-D camera.

#include "test_support/simulator/shell_fixture.hpp"

#include <zirivirid/hud/hud.hpp>
#include <zirivirid/widget/ui.hpp>

#include <rararerud/plugins/frame.hpp>
#include <rararerud_core/algorithm/impulse_method/report.hpp>
#include <render_platform/render/camera.hpp>
#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>

namespace zirivirid::testing {
namespace {

using rararerud::plugins::frame::FrameData;
using rararerud_core::algorithm::impulse_method::SolveConstraintsReport;

// The mean cost is in seconds and the HUD prints milliseconds, so 0.0015 reads as 1.500 ms.
FrameData frame_data(std::uint32_t steps, float mean_cost) {
    FrameData frame;
    frame.frame_count = steps;
    frame.mean_frame_cost = mean_cost;
    return frame;
}

// Unilateral figures come first, equality figures second, each as maximum then mean. They end up
// in the iter_u and iter_e lines as max/mean with two decimals on the mean, so 3.14159 prints as
// 3.14.
SolveConstraintsReport solve_report(std::uint64_t unilateral, float unilateral_mean, std::uint64_t equality, float equality_mean) {
    SolveConstraintsReport report;
    report.max_unilateral_iter = unilateral;
    report.mean_unilateral_iter = unilateral_mean;
    report.max_equality_iter = equality;
    report.mean_equality_iter = equality_mean;
    return report;
}

TEST(HudText, ShowsTheStepsTheirCostAndTheSolverIterations) {
    // No world at all gives an empty string, which differs from the "-" of a world that has no
    // frame data.
    EXPECT_EQ(hud::simulation_text(RarareRud{}), "");
    RarareRud sim = simulation(pendulum());
    sim.instances.items[0].state.components.remove<FrameData>();
    EXPECT_EQ(hud::simulation_text(sim), "-");

    put_world_data(sim.instances.items[0], frame_data(1234, 0.00123456f));
    // Without a solver report the two iteration lines stay and read 0/0.00. The step cost is
    // 0.00123456 s times 1000, or 1.23456, rounded to 1.235.
    sim.instances.items[0].state.components.remove<SolveConstraintsReport>();
    EXPECT_EQ(hud::simulation_text(sim), "nsteps: 1234\nstep: 1.235 ms\niter_u: 0/0.00\niter_e: 0/0.00\n            ");

    put_world_data(sim.instances.items[0], solve_report(17, 3.14159f, 5, 2.5f));
    EXPECT_EQ(hud::simulation_text(sim), "nsteps: 1234\nstep: 1.235 ms\niter_u: 17/3.14\niter_e: 5/2.50\n            ");
}

TEST(HudText, ShowsAMeanStepOfOneAndAHalfMillisecondsByteForByte) {
    RarareRud sim = simulation(pendulum());
    put_world_data(sim.instances.items[0], frame_data(0, 0.0015f));
    put_world_data(sim.instances.items[0], solve_report(3, 1.5f, 12, 0.25f));
    EXPECT_EQ(hud::simulation_text(sim), "nsteps: 0\nstep: 1.500 ms\niter_u: 3/1.50\niter_e: 12/0.25\n            ");
    // Only world 0 is shown.
    sim.alloc_instance();
    // World 1 has 7 steps, so a text taken from the newest world would begin with nsteps: 7. The
    // ten characters compared are the whole first line with its newline.
    put_world_data(sim.instances.items[1], frame_data(7, 0.5f));
    EXPECT_EQ(hud::simulation_text(sim).substr(0, 10), "nsteps: 0\n");
}

TEST(HudFrameRate, IsZeroUntilTheSixtiethFrameOrTheFirstSecondAndThenFramesOverSeconds) {
    struct Case {
        float seconds_per_frame;
        int frames;
        std::uint32_t fps;
    };
    // A paused clock gives 60 / 0 = infinity, which saturates; a broken
    // clock's NaN gives 0 at once; a rate beyond the range saturates too. A
    // window of 4 frames a second shows its rate after its first second.
    for (const Case c : {Case{0.5f / 60.0f, 60, 120}, Case{1.0f / 64.0f, 60, 64}, Case{0.25f, 4, 4}, Case{0.0f, 60, 4294967295u},
                         Case{std::numeric_limits<float>::quiet_NaN(), 1, 0u}, Case{1e-12f, 60, 4294967295u},
                         Case{-1.0f / 60.0f, 60, 0u}}) {
        // A fresh counter per case starts an empty window. Sixty frames of 0.5/60 s take half a
        // second, and 60 / 0.5 = 120; sixty of 1/64 s take 0.9375 s, and 60 / 0.9375 = 64. The
        // clock that runs backwards would give -60, which shows as 0.
        hud::FpsCounter counter;
        // Every frame short of the closing one must leave the rate at 0. For the NaN case the loop
        // does not run, as its first frame already closes the window.
        for (int frame = 1; frame < c.frames; ++frame) {
            counter.count(c.seconds_per_frame);
            EXPECT_EQ(counter.fps, 0u);
        }
        counter.count(c.seconds_per_frame);
        EXPECT_EQ(counter.fps, c.fps) << c.seconds_per_frame;
        // Closing a window also empties it, so the next rate counts only its own frames and time.
        EXPECT_EQ(counter.frames, 0u);
        EXPECT_EQ(counter.elapsed, 0.0f);
    }
}

TEST(HudView, TextNodeSitsOnTheTwoDCameraAndFollowsTheWorld) {
    RarareRud sim;
    rp::App app;
    app.add_plugins(rp::DefaultPlugins());
    app.insert_resource(std::move(sim));
    // The camera has to exist by the first update, since the HUD's text entity refers to it as its
    // target.
    const rp::Entity camera = app.world().spawn(render_platform::render::Camera{}, render_platform::render::Camera2d{});
    app.add_plugins(hud::HudViewPlugin(true));
    app.update();
    std::vector<rp::Entity> huds;
    for (auto [entity, text, node, target] :
         app.world().query<rp::Entity, const widget::UiText, const widget::UiNode, const widget::UiTargetCamera, rp::With<hud::Hud>>()) {
        huds.push_back(entity);
        EXPECT_EQ(target.camera, camera);
        EXPECT_EQ(text.font_size, 15.0f);
        EXPECT_EQ(node.rect.left.value, 20.0f);
        EXPECT_EQ(node.rect.bottom.value, 20.0f);
        EXPECT_EQ(node.rect.left.unit, widget::UiVal::Unit::Px);
    }
    ASSERT_EQ(huds.size(), 1u);
    // No world: the frame-rate line alone.
    EXPECT_EQ(app.world().get<widget::UiText>(huds[0])->text, "FPS: 0\n");
}

TEST(HudView, WithoutATwoDCameraTheApplicationGoesOnWithoutAHud) {
    vorrik_log::testing::LogCapture log("zirivirid::hud");
    rp::App app;
    app.add_plugins(rp::DefaultPlugins());
    app.insert_resource(RarareRud{});
    app.add_plugins(hud::HudViewPlugin(false));
    // Three frames with one expected message show that the missing camera is reported once and not
    // again on later frames.
    for (int frame = 0; frame < 3; ++frame) app.update();
    std::size_t huds = 0;
    for ([[maybe_unused]] rp::Entity entity : app.world().query<rp::Entity, rp::With<hud::Hud>>()) ++huds;
    EXPECT_EQ(huds, 0u);
    if (log.installed()) {
        EXPECT_EQ(log.messages(), std::vector<std::string>{"No camera found for hud text"});
    }
}

TEST(HudView, TheShellsHudSitsOnItsGuiCamera) {
    AppSettings settings = headless();
    settings.fps_counter = true;
    std::unique_ptr<rp::App> app = sphere_app(std::move(settings), rararerud::plugins::camera::ImageTarget{16, 16});
    std::vector<rp::Entity> targets;
    for (const auto& target : app->world().query<const widget::UiTargetCamera, rp::With<hud::Hud>>()) targets.push_back(target.camera);
    ASSERT_EQ(targets.size(), 1u);
    // The lookup gives a null pointer when the entity lacks the component, so this proves that the
    // target is a 2-D camera and not just some entity.
    EXPECT_NE(app->world().get<render_platform::render::Camera2d>(targets[0]), nullptr);
    EXPECT_TRUE(app->world().contains_resource<hud::FpsCounter>());
}

}  // namespace
}  // namespace zirivirid::testing
