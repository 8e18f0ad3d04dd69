// Lidar points in captures from the real headless service: the client sends
// the first world's clouds while the lidar option is on, and clears them
// when it is off.

#include "client_fixture.hpp"

#include <vorrik_render/capture/captures.hpp>

#include <rararerud/asset/loader.hpp>
#include <rararerud/compiler.hpp>
#include <rararerud/loader.hpp>
#include <rararerud/plugins/camera.hpp>
#include <rararerud/rararerud.hpp>

#include <gtest/gtest.h>

#include <span>
#include <string_view>

namespace vorrik_render::testing {
namespace {

using namespace capture;
using asset::image::DynamicImage;

// A lidar 1 m up looks down on a red box top at z = 0.1; a camera 2 m up
// looks down on both. Every beam lands on the box, 0.9 m to 0.95 m away:
// blue at the cold end of the ramp.
constexpr std::string_view kScene = R"(<mujoco><option gravity="0 0 0"/>
  <asset><lidar name="scan" hscan="3" vscan="3" hrange="-10 10" vrange="-10 10"/></asset>
  <worldbody><geom type="box" size="0.25 0.25 0.1" rgba="1 0 0 1"/>
    <site name="eye" pos="0 0 1" euler="180 0 0"/><camera name="top" pos="0 0 2" fovy="45"/></worldbody>
  <sensor><lidar name="l" asset="scan" site="eye"/></sensor></mujoco>)";

rararerud_core::model::Model lidar_over_box() {
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(kScene.data()), kScene.size());
    auto model = rararerud::compiler::compile_tsd(
        rararerud::loader::TsdLoaderFromBuf{std::nullopt, bytes, rararerud::loader::SceneFormat::Mjcf}.try_load(), rararerud::asset::Loader{});
    rararerud::plugins::camera::cameras_mut(model)->cameras.at(0).render_target = rararerud::plugins::camera::ImageTarget{96, 96};
    return model;
}

std::size_t blue_pixels(const DynamicImage& image) {
    std::size_t blue = 0;
    for (std::size_t i = 0; i < image.bytes.size(); i += 4) {
        const int r = image.bytes[i], g = image.bytes[i + 1], b = image.bytes[i + 2];
        if (b > 120 && b > 2 * r && b > g + 40) ++blue;
    }
    return blue;
}

TEST(LidarCapture, TheLidarOptionShowsAndHidesTheFirstWorldsHits) {
    rararerud::rararerud::RarareRud sim;
    (void)sim.set_model(lidar_over_box());
    const std::size_t world = sim.alloc_instance();
    sim.step();
    options::AppOptions options = headless_options();
    options.lidar_point_vis = true;
    platform::ClientWaits waits = service_waits();
    waits.channel = std::chrono::seconds(kChannelWaitSeconds);
    auto app = client::RenderApp::start_with(options, service::run_render_service, waits);
    load_model::RenderLaunchSettings launch;
    launch.model = sim.model()->clone();
    app.launch(std::move(launch));
    const auto capture = [&] {
        const CaptureTask task = app.states().expect_mut<Captures>().req_capture(SceneCameraTarget{0, 0});
        app.sync_inner(client::RenderApp::SceneWorlds{&*sim.model(), {&sim.instances.items[world].state}, false}, true);
        TakeResult taken = app.states().expect_mut<Captures>().try_take(task);
        EXPECT_TRUE(std::holds_alternative<CaptureResult>(taken));
        if (!std::holds_alternative<CaptureResult>(taken)) return DynamicImage{};
        CaptureResult result = std::get<CaptureResult>(std::move(taken));
        EXPECT_TRUE(std::holds_alternative<DynamicImage>(result));
        return std::holds_alternative<DynamicImage>(result) ? std::get<DynamicImage>(std::move(result)) : DynamicImage{};
    };
    // Nine discs of 3 pixels.
    const std::size_t shown = blue_pixels(capture());
    EXPECT_GE(shown, 9u * 4u);
    EXPECT_LE(shown, 9u * 9u);
    app.states().expect_mut<command::Tracked<options::AppOptions>>().get_mut().lidar_point_vis = false;
    EXPECT_EQ(blue_pixels(capture()), 0u);
}

}  // namespace
}  // namespace vorrik_render::testing
