/*
 * Registers recording callbacks as view nodes, draws frames with prepass-marked cameras, and
 * checks what the callbacks noted together with the pixels read back. A node stays registered for
 * the rest of its test and records again in later frames, so tests that compare two frames collect
 * one entry from each. Callbacks that report back write into the fixture or into locals captured
 * by reference, and they run inside `app.update()` or `capture()`, so those locals must outlive
 * the frames. Changes to a camera are made between two frames and show in the second.
 */
#include "test_support/render_fixture.hpp"

#include <render_platform/render/camera_settings.hpp>
#include <render_platform/render/view_nodes.hpp>

#include <render_platform/gpu/error.hpp>

#include <gmock/gmock.h>

#include <stdexcept>
#include <tuple>
#include <utility>

#include <string>
#include <vector>

namespace render_platform::render {
namespace {

using testing::RenderTest;

class ViewNodesTest : public RenderTest {
protected:
    void add(std::string label, ViewPhase phase, std::int32_t order, std::function<void(const ViewNodeContext&)> record) {
        world().resource_mut<ViewNodes>().bypass_change_detection().add(ViewNode{std::move(label), phase, order, std::move(record)});
    }
    /// A node that notes its label each time it records.
    void add_noting(std::string label, ViewPhase phase, std::int32_t order) {
        // The callback needs its own copy of the label, since it runs in a later frame. Moving
        // `label` into the first argument could empty it before the capture copies it, because
        // argument order is unspecified.
        add(label, phase, order, [this, label](const ViewNodeContext&) { ran.push_back(label); });
    }
    void spawn_lit_scene() {
        spawn_mesh(Mesh::uv_sphere(0.8f, 24, 16), material({0.8f, 0.3f, 0.2f, 1.0f}), app::Transform::from_xyz(0, 0, 0));
        app::Transform light = app::Transform::from_xyz(0, 0, 0);
        light.rotation = Eigen::Quaternionf(Eigen::AngleAxisf(-0.6f, Eigen::Vector3f::UnitX()));
        world().spawn(DirectionalLight{Eigen::Vector3f::Ones(), 3000.0f}, light);
    }
    /// A camera with a depth prepass drawing into a 32 × 20 part of a 64 × 48 target.
    app::Entity spawn_viewport_camera() {
        // The viewport ends at (40, 24), inside the target, so it is not cut. Its size differs
        // from the target's on both axes, which lets tests tell the two sizes apart in the
        // uniforms.
        Camera settings;
        settings.viewport = Viewport{{8, 4}, {32, 20}};
        const app::Entity camera = spawn_camera(target(64, 48), app::Transform::from_xyz(0, 0, 3), app::RenderLayers(), settings);
        world().insert(camera, DepthPrepass{});
        return camera;
    }
    // Labels in recording order, gathered over all frames of a test; nothing empties it in
    // between.
    std::vector<std::string> ran;
};

// Clears the view's whole target to one colour.
void clear_target(const ViewNodeContext& context, float red, float green, float blue) {
    // The image must be in colour attachment use before rendering begins. The clear is carried out
    // as rendering begins, so the pair below needs no draw.
    context.commands.use(context.textures.target, gpu::Access::color_attachment);
    gpu::ColorAttachment color;
    color.view = context.textures.target.view();
    color.clear = VkClearColorValue{{red, green, blue, 1.0f}};
    context.commands.begin_rendering({std::span(&color, 1)});
    context.commands.end_rendering();
}

TEST_F(ViewNodesTest, NodesRunInPhaseOrderWhateverTheirRegistrationOrder) {
    // Registration is shuffled across phases. Within post_process the orders are 5, -1 and 5: -1
    // goes first, and the two fives keep the order they were added in, so "post late" precedes
    // "post tie".
    add_noting("output", ViewPhase::output, 0);
    add_noting("post late", ViewPhase::post_process, 5);
    add_noting("prepass", ViewPhase::prepass, 0);
    add_noting("post early", ViewPhase::post_process, -1);
    add_noting("transparent", ViewPhase::transparent, 0);
    add_noting("post tie", ViewPhase::post_process, 5);
    add_noting("after prepass", ViewPhase::after_prepass, 0);
    add_noting("lighting", ViewPhase::main, 0);
    const app::Entity camera = spawn_camera(target(16, 16), app::Transform::from_xyz(0, 0, 3));
    world().insert(camera, DeferredPrepass{});
    app.update();
    EXPECT_THAT(ran, ::testing::ElementsAre("prepass", "after prepass", "lighting", "transparent", "post early", "post late", "post tie",
                                            "output"));
}

TEST_F(ViewNodesTest, ACameraWithoutAPrepassMarkerIsDrawnAsBeforeAndRunsNoNode) {
    spawn_lit_scene();
    add_noting("noted", ViewPhase::post_process, 0);
    // Both cameras see the same scene from the same place, but each has its own target so that
    // their bytes can be compared.
    const app::Handle<Image> plain = target(64, 64), phased = target(64, 64);
    spawn_camera(plain, app::Transform::from_xyz(0, 0, 3));
    const app::Entity marked = spawn_camera(phased, app::Transform::from_xyz(0, 0, 3));
    world().insert(marked, DepthPrepass{}, NormalPrepass{}, MotionVectorPrepass{}, DeferredPrepass{});
    const Image forward = capture(plain);
    // The second frame draws both cameras again.
    const Image through_phases = capture(phased);
    // Two frames with one marked camera give 2 runs; if the plain camera ran the node as well,
    // there would be 4.
    EXPECT_EQ(ran.size(), 2u);
    // Two empty images would compare equal, so this has to hold before the comparison means
    // anything.
    ASSERT_FALSE(forward.data.empty());
    EXPECT_EQ(forward.data, through_phases.data);
    // Equal images could still both be blank. Counting pixels whose first byte exceeds 60 requires
    // over 500 of the 4096 to show the lit sphere.
    std::size_t lit = 0;
    for (std::size_t i = 0; i < forward.data.size(); i += 4) lit += forward.data[i] > 60;
    EXPECT_GT(lit, 500u);
}

TEST_F(ViewNodesTest, AFailingNodeIsSkippedAndTheOthersStillRun) {
    add("paints green", ViewPhase::post_process, 0, [](const ViewNodeContext& context) { clear_target(context, 0.0f, 1.0f, 0.0f); });
    add("fails", ViewPhase::post_process, 1, [](const ViewNodeContext& context) {
        // No clear colour is set, so the green painted by the node before is expected to survive
        // this pass.
        gpu::ColorAttachment color;
        color.view = context.textures.target.view();
        context.commands.use(context.textures.target, gpu::Access::color_attachment);
        context.commands.begin_rendering({std::span(&color, 1)});
        // Thrown between begin and end, so rendering is still open when the node fails. The output
        // node and the readback can only follow if that open pass is closed for them.
        throw gpu::GpuError("pipeline failed");
    });
    add_noting("after the failure", ViewPhase::output, 0);
    const app::Handle<Image> image = target(16, 16);
    const app::Entity camera = spawn_camera(image, app::Transform::from_xyz(0, 0, 3));
    world().insert(camera, DeferredPrepass{});
    const Image shot = capture(image);
    EXPECT_THAT(ran, ::testing::ElementsAre("after the failure"));
    ASSERT_EQ(shot.data.size(), 16u * 16u * 4u);
    for (std::size_t i = 0; i < shot.data.size(); i += 4) {
        // 0 and 255 are the ends of the range, which sRGB encoding leaves unchanged, so exact
        // comparison works.
        ASSERT_EQ(shot.data[i], 0u);
        ASSERT_EQ(shot.data[i + 1], 255u);
    }
}

TEST_F(ViewNodesTest, UniformsCarryThePreviousFramesViewProjectionAndTheSizes) {
    std::vector<ViewUniforms> seen;
    // The uniforms are copied out, because the context is only handed to the node for the length
    // of its call.
    add("uniforms", ViewPhase::prepass, 0, [&](const ViewNodeContext& context) { seen.push_back(context.uniforms); });
    const app::Entity camera = spawn_viewport_camera();
    app.update();
    world().get_mut<app::Transform>(camera)->translation.x() = 0.5f;
    app.update();
    ASSERT_EQ(seen.size(), 2u);
    // The first frame has no predecessor, so its own matrix stands in for the previous one and
    // nothing appears to move.
    EXPECT_TRUE(seen[0].previous_clip_from_world.isApprox(seen[0].clip_from_world));
    EXPECT_TRUE(seen[1].previous_clip_from_world.isApprox(seen[0].clip_from_world));
    // Without this, the check above would also pass if the camera's move had never reached the
    // matrices.
    EXPECT_FALSE(seen[1].clip_from_world.isApprox(seen[0].clip_from_world));
    EXPECT_TRUE((seen[1].clip_from_view * seen[1].view_from_clip).isIdentity(1e-5f));
    EXPECT_TRUE((seen[1].view_from_world * seen[1].world_from_view).isIdentity(1e-5f));
    EXPECT_EQ(seen[1].target_size, Eigen::Vector2f(64, 48));
    EXPECT_EQ(seen[1].viewport_size, Eigen::Vector2f(32, 20));
    EXPECT_EQ(seen[1].jitter, Eigen::Vector2f::Zero());
}

TEST_F(ViewNodesTest, TheJitterMovesTheProjectionByTwiceItsPixelsOverTheViewportSize) {
    std::vector<ViewUniforms> seen;
    add("uniforms", ViewPhase::prepass, 0, [&](const ViewNodeContext& context) { seen.push_back(context.uniforms); });
    const app::Entity camera = spawn_viewport_camera();
    // This frame has no jitter yet and gives the reference projection; the next one differs from
    // it by the jitter alone.
    app.update();
    const Eigen::Vector2f jitter(0.25f, -7.0f / 18.0f);
    world().insert(camera, TemporalJitter{jitter});
    app.update();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].jitter, jitter);
    // Points at several depths land shifted by the same clip-space offset.
    for (const Eigen::Vector4f& point : {Eigen::Vector4f(0.3f, -0.2f, -1.0f, 1.0f), Eigen::Vector4f(-2.0f, 1.0f, -9.0f, 1.0f)}) {
        // Depths 1 and 9 give different w. The offsets agree after the division only if the jitter
        // is scaled with depth in the projection; a constant added to clip x and y would shrink
        // with distance.
        const Eigen::Vector4f plain = seen[0].clip_from_view * point, moved = seen[1].clip_from_view * point;
        const Eigen::Vector2f offset = moved.head<2>() / moved.w() - plain.head<2>() / plain.w();
        // Clip space is 2 wide, so a pixel of the 32-wide viewport is 2 / 32 and a jitter of 0.25
        // gives 0.015625. Dividing by the target's width of 64 would give half that.
        EXPECT_NEAR(offset.x(), jitter.x() * 2.0f / 32.0f, 1e-6f);
        EXPECT_NEAR(offset.y(), jitter.y() * 2.0f / 20.0f, 1e-6f);
    }
    // The previous projection carries this frame's jitter, so a still camera has no motion.
    EXPECT_TRUE(seen[1].previous_clip_from_world.isApprox(seen[1].clip_from_world));
}

// Drawn forward into the target or lit deferred into an HDR main texture;
// one post-process write or two.
class PostProcessPingPongTest : public ViewNodesTest, public ::testing::WithParamInterface<std::tuple<bool, bool>> {};

TEST_P(PostProcessPingPongTest, PostProcessNodesPingPongTheMainTextureAndTheTargetShowsTheLastWrite) {
    {
        // The first flag only decides whether `light_deferred()` is called; the camera gets the
        // same components either way.
        const auto [deferred_hdr, second_write] = GetParam();
        if (deferred_hdr) world().resource_mut<ViewNodes>().bypass_change_detection().light_deferred();
        std::uint64_t main_before = 0, first_source = 0, first_destination = 0, second_source = 0, second_destination = 0, main_after = 0;
        bool outside_throws = false;
        add("before", ViewPhase::transparent, 0, [&](const ViewNodeContext& context) {
            main_before = context.textures.main.id();
            try {
                // Outside the post_process phase this must throw. It is caught here so that the
                // node itself does not count as failed and the flag can be checked after the
                // frame.
                context.post_process_write();
            } catch (const std::logic_error&) {
                outside_throws = true;
            }
        });
        add("paints green", ViewPhase::post_process, 0, [&](const ViewNodeContext& context) {
            // Each call hands out the current main texture as source and its twin as destination,
            // then makes the twin the main one. The node must therefore fill the whole
            // destination, as the clear does here.
            const PostProcessWrite write = context.post_process_write();
            first_source = write.source.id();
            first_destination = write.destination.id();
            context.commands.use(write.destination, gpu::Access::color_attachment);
            gpu::ColorAttachment color;
            color.view = write.destination.view();
            color.clear = VkClearColorValue{{0.0f, 1.0f, 0.0f, 1.0f}};
            context.commands.begin_rendering({std::span(&color, 1)});
            context.commands.end_rendering();
        });
        // Paints nothing of its own: the final image is green only if its source is what the first
        // node wrote.
        if (second_write) add("copies", ViewPhase::post_process, 1, [&](const ViewNodeContext& context) {
            const PostProcessWrite write = context.post_process_write();
            second_source = write.source.id();
            second_destination = write.destination.id();
            context.commands.use(write.source, gpu::Access::copy_src);
            context.commands.use(write.destination, gpu::Access::copy_dst);
            context.commands.copy_image(write.source, 0, write.destination, 0);
        });
        add("after", ViewPhase::output, 0, [&](const ViewNodeContext& context) { main_after = context.textures.main.id(); });
        const app::Handle<Image> image = target(16, 16);
        const app::Entity camera = spawn_camera(image, app::Transform::from_xyz(0, 0, 3));
        // Tonemapping is off so that the green reaches the target as exactly 0 and 255.
        world().insert(camera, DepthPrepass{}, DeferredPrepass{}, Hdr{}, Tonemapping::none);
        const Image shot = capture(image);
        EXPECT_TRUE(outside_throws);
        EXPECT_EQ(first_source, main_before);
        EXPECT_NE(first_destination, main_before);
        if (second_write) {
            EXPECT_EQ(second_source, first_destination);
            EXPECT_EQ(second_destination, main_before);
        }
        // With textures A and B and A as main at first, one write goes A to B and leaves B; a
        // second goes B to A and leaves A.
        EXPECT_EQ(main_after, second_write ? second_destination : first_destination);
        ASSERT_EQ(shot.data.size(), 16u * 16u * 4u);
        std::size_t green = 0;
        for (std::size_t i = 0; i < shot.data.size(); i += 4) green += shot.data[i] == 0 && shot.data[i + 1] == 255;
        EXPECT_EQ(green, 16u * 16u);
    }
}

// Two flags with two values each give four runs.
INSTANTIATE_TEST_SUITE_P(Views, PostProcessPingPongTest, ::testing::Combine(::testing::Bool(), ::testing::Bool()));

// A deferred camera given `Hdr` after a frame at the same size: the twin of
// its main texture follows the new format, so that a post-process copy
// from one to the other is between images of one format.
TEST_F(ViewNodesTest, APostProcessWriteOfACameraGivenHdrAtTheSameSizeIsBetweenImagesOfOneFormat) {
    world().resource_mut<ViewNodes>().bypass_change_detection().light_deferred();
    std::vector<std::pair<gpu::Format, gpu::Format>> writes;
    add("copies", ViewPhase::post_process, 0, [&](const ViewNodeContext& context) {
        const PostProcessWrite write = context.post_process_write();
        writes.emplace_back(write.source.format(), write.destination.format());
        context.commands.use(write.source, gpu::Access::copy_src);
        context.commands.use(write.destination, gpu::Access::copy_dst);
        // An image copy needs texels of equal size: rgba8 has 4 bytes and rgba16_float has 8, so a
        // twin left in the old format could not take part.
        context.commands.copy_image(write.source, 0, write.destination, 0);
    });
    const app::Entity camera = spawn_camera(target(16, 16), app::Transform::from_xyz(0, 0, 3));
    world().insert(camera, DepthPrepass{}, DeferredPrepass{});
    app.update();
    // The size stays 16 × 16, so only the format change can cause the twin to be replaced.
    world().insert(camera, Hdr{}, Tonemapping::none);
    app.update();
    using Formats = std::pair<gpu::Format, gpu::Format>;
    const std::vector<Formats> expected = {{gpu::Format::rgba8_srgb, gpu::Format::rgba8_srgb},
                                           {gpu::Format::rgba16_float, gpu::Format::rgba16_float}};
    EXPECT_EQ(writes, expected);
}

}  // namespace
}  // namespace render_platform::render
