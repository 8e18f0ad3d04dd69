/*
 * Sends capture requests into a world as one service command, runs frames by hand and compares the
 * answers as text. Routed joins both ends: it queues requests in a client-side Captures, applies
 * them through SyncCaptures and later takes the results by task. Requests that cannot be met are
 * answered while the command is applied; screenshots wait in CaptureReqMap for a drawn frame, and
 * buffer requests wait for a BufferIsReady event. So a test must route first, then update or
 * trigger, and read the results last. The final test needs no world and checks only the pixel
 * conversion.
 */
#include <vorrik_render/capture/captures.hpp>
#include <vorrik_render/capture/screenshot_image.hpp>
#include <vorrik_render/capture/sync_captures.hpp>

#include <zirivirid/render/render_world.hpp>
#include <zirivirid/visual/scene_visualization.hpp>

#include <batch_render/types.hpp>
#include <gpu_ext/extension/export_data.hpp>
#include <render_toolkit/render_utils/export_sync.hpp>
#include <render_platform/render/views.hpp>
#include <render_toolkit/spawn/camera.hpp>
#include <test_support/render_fixture.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorrik_render::testing {
namespace {

namespace rp = render_platform::app;
namespace rr = render_platform::render;
using namespace capture;
using render_toolkit::render_utils::export_sync::BufferIsReady;
using render_toolkit::render_utils::export_sync::SyncRequest;

/// A result in words: the failure's text, "image WxH", or "buffer I".
std::string describe(const TakeResult& taken) {
    // Two variants are nested. The outer one tells whether there is a result at all, and only then
    // is the inner one opened. The last std::get throws if the result is none of the three known
    // kinds.
    const auto* result = std::get_if<CaptureResult>(&taken);
    if (result == nullptr) return std::holds_alternative<NotYet>(taken) ? "not yet" : "closed";
    if (const auto* failure = std::get_if<CaptureFailure>(result)) return failure->message;
    if (const auto* image = std::get_if<asset::image::DynamicImage>(result)) {
        return "image " + std::to_string(image->width) + "x" + std::to_string(image->height);
    }
    return "buffer " + std::to_string(std::get<CapturedBuffer>(*result).index);
}

/// The client's requests applied as one service command.
struct Routed {
    Captures captures;
    // Kept in the order of asking, which is also the order of the texts in results().
    std::vector<CaptureTask> tasks;

    // Goes through the client's own checks, so a target repeated before the next client sync is
    // refused here and does not reach route().
    void ask(std::vector<CaptureTarget> targets) {
        for (CaptureTarget& target : targets) tasks.push_back(captures.req_capture(target));
    }
    void route(rp::World& world) {
        // Taking the pending requests empties the client's queue, so a later route() sends only
        // what was asked since.
        std::vector<CaptureReq> requests = captures.take_pending();
        SyncCaptures(std::move(requests)).apply(world);
    }
    /// Requests sent twice in one command, which the client would refuse.
    void route_twice(rp::World& world, CaptureTarget target) {
        // A second client is needed because each Captures refuses duplicates only among its own
        // requests. Each also numbers its own tasks, so on a fresh Routed both requests carry id
        // 0.
        Captures other;
        tasks.push_back(captures.req_capture(target));
        tasks.push_back(other.req_capture(target));
        std::vector<CaptureReq> requests = captures.take_pending();
        for (CaptureReq& request : other.take_pending()) requests.push_back(std::move(request));
        SyncCaptures(std::move(requests)).apply(world);
        // The second client is kept alive past this call, so that its answer still has somewhere
        // to arrive.
        extra.push_back(std::move(other));
    }
    // Taking consumes: a finished result is reported once and reads "closed" afterwards, while
    // "not yet" leaves the task as it was and may be asked again.
    std::vector<std::string> results() {
        std::vector<std::string> out;
        for (const CaptureTask& task : tasks) out.push_back(describe(captures.try_take(task)));
        return out;
    }
    std::vector<Captures> extra;
};

class CaptureRouting : public rr::testing::RenderTest {
protected:
    void SetUp() override {
        // The base set-up comes first, since the world and the spawn helpers used below belong to
        // it.
        RenderTest::SetUp();
        // Holds the screenshot requests that wait for their frame; it has to be in the world
        // before a command is routed.
        world().insert_resource(CaptureReqMap{});
        world().resource_mut<rr::AmbientLight>()->brightness = 20000.0f;
        spawn_mesh(rr::Mesh::cuboid(1, 1, 1), material({1.0f, 0.0f, 0.0f, 1.0f}), rp::Transform());
        // 64 by 48 differs from the sizes other tests use for their targets, so the text "image
        // 64x48" also tells which camera was captured.
        camera_image = target(64, 48);
        zirivirid::scene::SceneVisualization scene;
        scene.cameras.push_back(spawn_camera(camera_image, rp::Transform::from_xyz(0, 0, 5)));
        // A scene camera is found in two steps, by scene in RenderWorld and by camera in that
        // scene's SceneVisualization. Here only scene 0 with camera 0 exists.
        world().insert_resource(zirivirid::render::RenderWorld{std::nullopt, {world().spawn(std::move(scene))}});
    }
    rp::Handle<rr::Image> camera_image;
};

TEST_F(CaptureRouting, ASceneCameraGivesItsPictureAndEveryOtherRefusalNamesItsCause) {
    Routed routed;
    // Camera 3 of scene 0 and scene 2 itself are both out of range and share one message. The last
    // three targets fail because the fixture has no system camera, no BatchRenderOutputs and no
    // SyncRequest.
    routed.ask({SceneCameraTarget{0, 0}, SceneCameraTarget{0, 3}, SceneCameraTarget{2, 0}, SystemCameraTarget{0}, BatchImageTarget{0},
                BatchBufferTarget{0}});
    routed.route(world());
    // Six were asked but one waits: the five refusals were answered while routing and leave no
    // entry behind. The frame below answers the last and removes it.
    EXPECT_EQ(world().resource<CaptureReqMap>().requests.size(), 1U);
    app.update();
    EXPECT_TRUE(world().resource<CaptureReqMap>().requests.empty());
    EXPECT_EQ(routed.results(), (std::vector<std::string>{
                                    "image 64x48",
                                    "invalid scene camera index",
                                    "invalid scene camera index",
                                    "System camera is not available or is not unique",
                                    "Res<BatchRenderOutputs> is not available, can not capture batch image",
                                    "Res<SyncRequest> is not available, can not capture batch buffer",
                                }));
}

TEST_F(CaptureRouting, TheScreenshotShowsTheBoxInTheMiddleAndTheBackgroundAtTheCorner) {
    Routed routed;
    routed.ask({SceneCameraTarget{0, 0}});
    routed.route(world());
    app.update();
    const TakeResult taken = routed.captures.try_take(routed.tasks[0]);
    const auto& image = std::get<asset::image::DynamicImage>(std::get<CaptureResult>(taken));
    ASSERT_EQ(image.layout, asset::image::PixelLayout::Rgba8);
    ASSERT_EQ(image.bytes.size(), 64U * 48U * 4U);
    // The middle (32, 24) starts at byte (24 * 64 + 32) * 4 = 6272 and falls on the red box.
    const auto at = [&](std::size_t x, std::size_t y) { return &image.bytes[(y * 64 + x) * 4]; };
    EXPECT_GT(at(32, 24)[0], 100);
    EXPECT_LT(at(32, 24)[1], 30);
    // The grey clear colour.
    EXPECT_EQ(at(0, 0)[0], at(0, 0)[1]);
}

TEST_F(CaptureRouting, OnlyOneSystemCameraCaptureIsTakenPerFrame) {
    const rp::Handle<rr::Image> system_image = target(16, 16);
    const rp::Entity system = spawn_camera(system_image, rp::Transform::from_xyz(0, 0, 5));
    // The marker component makes this camera the system camera. There must be exactly one, as none
    // or several give the "not unique" refusal.
    world().insert(system, render_toolkit::spawn::camera::SystemCamera{});
    Routed routed;
    routed.route_twice(world(), SystemCameraTarget{0});
    app.update();
    // Both tasks have id 0 in their own client. Asked through the first client, task 1 finds the
    // result that task 0 has just taken, hence "closed". Its real answer lies with the second
    // client, read on the next line.
    EXPECT_EQ(routed.results(), (std::vector<std::string>{"image 16x16", "closed"}));
    EXPECT_EQ(describe(routed.extra[0].try_take(routed.tasks[1])), "Only one system camera capture request is allowed per frame");
}

// While drawing is on hold a screenshot would read a stale target: the
// requests wait, and once the hold ends each sync frame's are taken in a
// frame of their own, in the order they came.
TEST_F(CaptureRouting, CapturesAskedWhileDrawingIsOnHoldWaitAndAreTakenFrameByFrameAfterIt) {
    world().insert_resource(HeldCaptures{});
    const rp::Handle<rr::Image> system_image = target(16, 16);
    const rp::Entity system = spawn_camera(system_image, rp::Transform::from_xyz(0, 0, 5));
    world().insert(system, render_toolkit::spawn::camera::SystemCamera{});
    world().insert_resource(rr::DrawingOnHold{});
    // Each Routed stands for one sync frame. Separate clients are used so that the second system
    // capture is not refused as a duplicate before it reaches the world.
    Routed first;
    Routed second;
    first.ask({SystemCameraTarget{0}, SceneCameraTarget{0, 0}});
    first.route(world());
    second.ask({SystemCameraTarget{0}});
    second.route(world());
    for (int frame = 0; frame < 3; ++frame) {
        // Released before each update, in the order a frame needs. While the hold lasts this must
        // let nothing go, however often it is called.
        release_held_captures(world());
        app.update();
    }
    EXPECT_EQ(first.results(), (std::vector<std::string>{"not yet", "not yet"}));
    // The queue counts sync frames, not requests: three requests came in two commands.
    EXPECT_EQ(world().resource<HeldCaptures>().frames.size(), 2U);
    world().remove_resource<rr::DrawingOnHold>();
    // One release lets out one sync frame. Letting out both would put two system captures into one
    // drawn frame, and the second would be refused.
    release_held_captures(world());
    app.update();
    EXPECT_EQ(first.results(), (std::vector<std::string>{"image 16x16", "image 64x48"}));
    EXPECT_EQ(second.results(), (std::vector<std::string>{"not yet"})) << "the next frame's system capture waits its turn";
    // A frame that comes while some are still held queues behind them.
    Routed third;
    // The hold is already over, but the second frame is still queued. Taking this one at once
    // would overtake it.
    third.ask({SceneCameraTarget{0, 0}});
    third.route(world());
    release_held_captures(world());
    app.update();
    EXPECT_EQ(second.results(), (std::vector<std::string>{"image 16x16"}));
    EXPECT_EQ(third.results(), (std::vector<std::string>{"not yet"}));
    release_held_captures(world());
    app.update();
    EXPECT_EQ(third.results(), (std::vector<std::string>{"image 64x48"}));
    EXPECT_TRUE(world().resource<HeldCaptures>().frames.empty());
}

TEST_F(CaptureRouting, ABatchImageIsCapturedAndAnUnconvertibleOneFailsWithTheReason) {
    batch_render::types::BatchRenderOutputs outputs;
    // Output 0 has a colour image, output 1 only a depth image and output 2 neither; index 3 lies
    // past the end.
    outputs.images.resize(3);
    outputs.images[0].color = target(8, 8, rr::TextureFormat::rgba8_unorm);
    outputs.images[1].depth = target(8, 8, rr::TextureFormat::r32_float);
    world().insert_resource(std::move(outputs));
    Routed routed;
    routed.ask({BatchImageTarget{0}, BatchImageTarget{1}, BatchImageTarget{2}, BatchImageTarget{3}});
    routed.route(world());
    app.update();
    // The depth image is found and captured, but its format has no conversion. An empty output and
    // an index out of range give the same text as a missing resource.
    EXPECT_EQ(routed.results(), (std::vector<std::string>{
                                    "image 8x8",
                                    "Failed to convert screenshot to dynamic image: Conversion into dynamic image not supported for r32float.",
                                    "Res<BatchRenderOutputs> is not available, can not capture batch image",
                                    "Res<BatchRenderOutputs> is not available, can not capture batch image",
                                }));
}

TEST_F(CaptureRouting, ACameraDrawingIntoNoImageFailsAtOnceInsteadOfWaitingForEver) {
    const rp::Entity camera = world().resource<zirivirid::render::RenderWorld>().scenes[0];
    // The entity taken above is the scene's; the camera to change is the first one listed in its
    // SceneVisualization.
    const rp::Entity lens = world().get<zirivirid::scene::SceneVisualization>(camera)->cameras[0];
    world().get_mut<rr::Camera>(lens)->target = rr::WindowTarget{};
    Routed routed;
    routed.ask({SceneCameraTarget{0, 0}});
    routed.route(world());
    // No frame is run before this check, so the refusal has to come from routing itself.
    EXPECT_EQ(routed.results(), (std::vector<std::string>{"the camera does not draw into an image"}));
    EXPECT_TRUE(world().resource<CaptureReqMap>().requests.empty());
}

TEST(BatchBufferCapture, TheReadBackAnswersWithTheBufferOrTheReasonItHasNone) {
    // A bare app without a renderer: the test plays the read-back itself by triggering
    // BufferIsReady.
    rp::App app;
    rp::World& world = app.world();
    world.insert_resource(CaptureReqMap{});
    world.insert_resource(SyncRequest{});
    Routed routed;
    routed.ask({BatchBufferTarget{0}, BatchBufferTarget{1}, BatchBufferTarget{3}, BatchBufferTarget{4}});
    routed.route(world);
    // Copied out of the world, so the entities and indices stay at hand while resources are
    // inserted and events triggered below.
    const std::vector<render_toolkit::render_utils::export_sync::SyncEntity> asked = world.resource<SyncRequest>().pending;
    ASSERT_EQ(asked.size(), 4U);
    EXPECT_EQ(asked[2].index, 3U);
    // Here k is the position in the list of requests, not the buffer's index: k = 2 answers for
    // buffer 3. The event is aimed at the request's own entity, so each call answers one request.
    const auto ready = [&](std::size_t k, bool success, std::string failure = {}) {
        world.trigger_targets(BufferIsReady{asked[k].entity, asked[k].index, success, std::move(failure)}, asked[k].entity);
    };
    // Comes before ExportData is inserted, so even a successful read-back has no buffer to name.
    ready(0, true);
    gpu_ext::extension::ExportData exported;
    // With two buffers, index 1 is the last valid one and index 3 is reported as InvalidIndex(3).
    exported.buffers.resize(2);
    world.insert_resource(std::move(exported));
    ready(1, true);
    ready(2, true);
    // On a failed read-back the event's own text becomes the capture's failure, without a look at
    // the exported buffers.
    ready(3, false, render_toolkit::render_utils::export_sync::missing_buffer_text(4));
    EXPECT_EQ(routed.results(), (std::vector<std::string>{
                                    "Batch capture is not available because export data is missing",
                                    "buffer 1",
                                    "Export data is not available:InvalidIndex(3)",
                                    "batch buffer 4 was not copied: no exported or storage buffer",
                                }));
    EXPECT_TRUE(world.resource<CaptureReqMap>().requests.empty());
}

TEST(ScreenshotImage, FormatsConvertToTheirCpuLayoutAndHalfFloatsWiden) {
    // Two pixels of two bytes each; the L16 layout takes them over unchanged.
    rr::Image gray = rr::Image::from_pixels(2, 1, rr::TextureFormat::r16_unorm, {1, 2, 3, 4});
    const auto l16 = std::get<asset::image::DynamicImage>(to_dynamic_image(gray));
    EXPECT_EQ(l16.layout, asset::image::PixelLayout::L16);
    EXPECT_EQ(l16.bytes, (std::vector<std::uint8_t>{1, 2, 3, 4}));
    // 1.0, -2.0, 0.5, 0 as half floats.
    rr::Image half = rr::Image::from_pixels(1, 1, rr::TextureFormat::rgba16_float, {0x00, 0x3c, 0x00, 0xc0, 0x00, 0x38, 0x00, 0x00});
    const auto wide = std::get<asset::image::DynamicImage>(to_dynamic_image(half));
    EXPECT_EQ(wide.layout, asset::image::PixelLayout::Rgba32F);
    std::array<float, 4> values{};
    // Four channels of four bytes make 16. The assertion has to stop the test on a shorter buffer,
    // or the copy below would read past its end.
    ASSERT_EQ(wide.bytes.size(), sizeof(values));
    std::memcpy(values.data(), wide.bytes.data(), sizeof(values));
    EXPECT_EQ(values, (std::array<float, 4>{1.0f, -2.0f, 0.5f, 0.0f}));
    // On failure the returned variant holds the reason as a string instead of an image.
    EXPECT_EQ(std::get<std::string>(to_dynamic_image(rr::Image::target(1, 1, rr::TextureFormat::r32_uint))),
              "Conversion into dynamic image not supported for r32uint.");
}

}  // namespace
}  // namespace vorrik_render::testing
