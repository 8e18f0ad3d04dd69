// Captures from a launched model on the real headless service, which draws.

#include "camera_model.hpp"
#include "client_fixture.hpp"
#include "rendered_fixture.hpp"

#include <rararerud/rararerud.hpp>

#include <vorrik_render/capture/captures.hpp>

#include <zirivirid/render/render_world.hpp>
#include <zirivirid/visual/scene_visualization.hpp>

#include <render_platform/render/camera.hpp>
#include <render_platform/render/target_reads.hpp>
#include <render_toolkit/spawn/camera.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace vorrik_render::testing {
namespace {

using namespace capture;
using asset::image::DynamicImage;

/// The real service with the full capture wait: the first frames build the
/// renderer's pipelines.
client::RenderApp drawing_service(const options::AppOptions& options) {
    // Starts from the fixture's shared waits and replaces only the channel wait, so the other
    // limits stay the same as for the other users of service_waits().
    platform::ClientWaits waits = service_waits();
    waits.channel = std::chrono::seconds(kChannelWaitSeconds);
    return client::RenderApp::start_with(options, service::run_render_service, waits);
}

/// Takes the task's result after a waiting sync.
CaptureResult wait_and_take(client::RenderApp& app, const CaptureTask& task) {
    // No world states are sent here. The second argument makes the sync wait for pending captures;
    // a wait that times out leaves as a thrown RenderError, so the take below is not reached.
    app.sync_inner({}, true);
    TakeResult taken = app.states().expect_mut<Captures>().try_take(task);
    // Not yet answered and closed both turn into a CaptureFailure, so callers check one variant
    // and failure_text can still print something.
    if (!std::holds_alternative<CaptureResult>(taken)) return CaptureFailure{"no result"};
    return std::get<CaptureResult>(std::move(taken));
}

// Gives an empty text for anything but a failure, so it can be streamed into an assertion whatever
// the result holds.
std::string failure_text(const CaptureResult& result) {
    const auto* failure = std::get_if<CaptureFailure>(&result);
    return failure == nullptr ? "" : failure->message;
}

TEST(CaptureLaunch, ASceneCameraShowsTheRedBoxWithItsProjectedArea) {
    rararerud::rararerud::RarareRud sim;
    (void)sim.set_model(box_under_camera(64));
    // The index returned here is used again below to pick the state out of sim.instances.items.
    const std::size_t world = sim.alloc_instance();
    sim.forward_kinematics();
    auto app = drawing_service(headless_options());
    // The launch gets a clone because the sim keeps its own model, which the sync below refers to
    // together with the world's state.
    app.launch(load_model::RenderLaunchSettings{.model = sim.model()->clone()});
    const CaptureTask task = app.states().expect_mut<Captures>().req_capture(SceneCameraTarget{0, 0});
    // The camera's pose goes with the same frame, before the capture.
    app.sync_inner(client::RenderApp::SceneWorlds{&*sim.model(), {&sim.instances.items[world].state}, false}, true);
    TakeResult taken = app.states().expect_mut<Captures>().try_take(task);
    ASSERT_TRUE(std::holds_alternative<CaptureResult>(taken));
    const CaptureResult result = std::get<CaptureResult>(std::move(taken));
    ASSERT_TRUE(std::holds_alternative<DynamicImage>(result)) << failure_text(result);
    const DynamicImage& image = std::get<DynamicImage>(result);
    ASSERT_EQ(image.width, 64U);
    ASSERT_EQ(image.height, 64U);
    ASSERT_EQ(image.layout, asset::image::PixelLayout::Rgba8);
    std::size_t red = 0;
    // Rgba8 takes four bytes a pixel, so the step of 4 visits each pixel once and alpha is not
    // looked at.
    for (std::size_t i = 0; i < image.bytes.size(); i += 4) {
        const int r = image.bytes[i], g = image.bytes[i + 1], b = image.bytes[i + 2];
        // Red must stand out against both other channels: (120, 30, 30) counts, while a grey (120,
        // 120, 120) does not, since 120 is not more than 240. The floor of 40 leaves out nearly
        // black pixels, where the ratio means little.
        if (r > 40 && r > 2 * g && r > 2 * b) ++red;
    }
    // The box's top face, 0.5 m square at 1.9 m, under a 45° field of view.
    const double half_view = 1.9 * std::tan(22.5 * std::numbers::pi / 180.0);
    // Half the view is 1.9 * tan(22.5°), about 0.787 m, so 64 pixels span about 1.574 m and the
    // face's side covers about 20.3 pixels. With a pixel of slack on each side length, the count
    // must lie between about 19.3² = 374 and 21.3² = 455.
    const double side_pixels = 0.5 / (2 * half_view) * 64;
    // Each edge lands within a pixel of its projection.
    EXPECT_GE(static_cast<double>(red), (side_pixels - 1) * (side_pixels - 1));
    EXPECT_LE(static_cast<double>(red), (side_pixels + 1) * (side_pixels + 1));
    // Rows follow each other without padding, 64 pixels each, so (32, 32) starts at byte (32 * 64
    // + 32) * 4 = 8320.
    const auto at = [&](std::size_t x, std::size_t y) { return &image.bytes[(y * 64 + x) * 4]; };
    EXPECT_GT(at(32, 32)[0], 2 * at(32, 32)[1]);
    EXPECT_LE(at(2, 2)[0], 2 * at(2, 2)[1]);
}

// Sixteen worlds of three image cameras: a sync draws none of their targets,
// a capture draws the one it reads, in the frame that reads it.
TEST(CaptureLaunch, ASyncDrawsNoSceneCameraTargetAndACaptureDrawsOnlyItsOwn) {
    // Images of 32 pixels and three cameras for each world; repeated 16 times this makes 48 scene
    // cameras that could be drawn.
    load_model::RenderLaunchSettings settings{.scene_options = std::nullopt, .model = box_under_camera(32, 3)};
    settings.repeat = 16;
    auto app = drawing_service(headless_options());
    app.launch(std::move(settings));
    using Drawn = std::vector<render_platform::app::Entity>;
    // Reads the cameras drawn in the probe's frame and keeps only those marked SceneCamera, so any
    // other camera drawn in that frame does not disturb the comparison.
    const auto drawn = [&] {
        return probe<Drawn>(app, [](render_platform::app::World& world) {
            Drawn scene_cameras;
            for (const render_platform::app::Entity camera : world.resource<render_platform::render::DrawnCameras>().cameras) {
                if (world.has<render_toolkit::spawn::camera::SceneCamera>(camera)) scene_cameras.push_back(camera);
            }
            return scene_cameras;
        });
    };
    EXPECT_EQ(drawn(), Drawn{});
    // Looks up the entity behind SceneCameraTarget{0, 1}, which is scenes[0] and then cameras[1],
    // so that the drawn list can be compared with exactly that camera.
    const Drawn wanted = probe<Drawn>(app, [](render_platform::app::World& world) {
        const auto& scenes = world.resource<zirivirid::render::RenderWorld>().scenes;
        return Drawn{world.get<zirivirid::scene::SceneVisualization>(scenes.at(0))->cameras.at(1)};
    });
    const CaptureTask task = app.states().expect_mut<Captures>().req_capture(SceneCameraTarget{0, 1});
    // This holds only if the queued request travels with the probe's own frame. The next probe
    // finds the list empty again, so one request turns the camera on for one frame and not for
    // good.
    EXPECT_EQ(drawn(), wanted);
    EXPECT_EQ(drawn(), Drawn{});
    const CaptureResult result = wait_and_take(app, task);
    ASSERT_TRUE(std::holds_alternative<DynamicImage>(result)) << failure_text(result);
    EXPECT_EQ(std::get<DynamicImage>(result).width, 32U);
}

TEST(CaptureLaunch, TheSystemCameraDrawingIntoAnImageIsCapturedOnceAFrameAfterItsView) {
    rararerud_core::model::Model model = box_under_camera(std::nullopt);
    // An odd size gives the picture a true middle pixel, at column 16 and row 16, which is read
    // below.
    rararerud::plugins::camera::cameras_mut(model)->system_camera.render_target = rararerud::plugins::camera::ImageTarget{33, 33};
    auto app = drawing_service(headless_options());
    app.launch(load_model::RenderLaunchSettings{.model = std::move(model)});
    // Looking down at the box's top face from 2 m.
    app.set_system_camera_view({0, 0, 0.1F}, 2, -80, 0);
    app.sync_inner({}, false);
    const CaptureTask first = app.capture_system_camera();
    const CaptureTask second = app.capture_system_camera();
    // The duplicate is refused on the client when it is asked, so it is done before any sync has
    // carried it to the service.
    EXPECT_EQ(status_text(app.states().expect_mut<Captures>().state(second)), "done");
    const CaptureResult result = wait_and_take(app, first);
    ASSERT_TRUE(std::holds_alternative<DynamicImage>(result)) << failure_text(result);
    const DynamicImage& image = std::get<DynamicImage>(result);
    ASSERT_EQ(image.width, 33U);
    ASSERT_EQ(image.bytes.size(), 33U * 33U * 4U);
    const std::uint8_t* centre = &image.bytes[(16 * 33 + 16) * 4];
    EXPECT_GT(centre[0], 2 * centre[1]);
    // The refusal survives the waiting sync made for the first task and is still there to be
    // taken.
    EXPECT_EQ(failure_text(std::get<CaptureResult>(app.states().expect_mut<Captures>().try_take(second))),
              "Duplicate capture request for the same camera in the same frame");
}

TEST(CaptureLaunch, ABatchBufferCaptureNamesTheExportedBufferTheReadBackFilled) {
    options::AppOptions options = headless_options();
    options.app_switches[2] = true;
    options.export_buffers = true;
    auto app = drawing_service(options);
    app.launch(three_sphere_launch({0.1F, 0.2F, 0.3F}, 2, true));
    app.load_export_buffers();
    // Asked after load_export_buffers, because the read-back needs an exported buffer to answer
    // with.
    const CaptureTask task = app.states().expect_mut<Captures>().req_capture(BatchBufferTarget{0});
    const CaptureResult result = wait_and_take(app, task);
    ASSERT_TRUE(std::holds_alternative<CapturedBuffer>(result)) << failure_text(result);
    // The answer carries the index of the buffer and not a picture, so the index is what there is
    // to compare.
    EXPECT_EQ(std::get<CapturedBuffer>(result).index, 0U);
}

}  // namespace
}  // namespace vorrik_render::testing
