#include "test_support/render_fixture.hpp"

#include <render_platform/render/camera_settings.hpp>
#include <render_platform/render/view_nodes.hpp>

#include <render_platform/gpu/error.hpp>

#include <gmock/gmock.h>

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
        add(label, phase, order, [this, label](const ViewNodeContext&) { ran.push_back(label); });
    }
    void spawn_lit_scene() {
        spawn_mesh(Mesh::uv_sphere(0.8f, 24, 16), material({0.8f, 0.3f, 0.2f, 1.0f}), app::Transform::from_xyz(0, 0, 0));
        app::Transform light = app::Transform::from_xyz(0, 0, 0);
        light.rotation = Eigen::Quaternionf(Eigen::AngleAxisf(-0.6f, Eigen::Vector3f::UnitX()));
        world().spawn(DirectionalLight{Eigen::Vector3f::Ones(), 3000.0f}, light);
    }
    std::vector<std::string> ran;
};

// Clears the view's whole target to one colour.
void clear_target(const ViewNodeContext& context, float red, float green, float blue) {
    context.commands.use(context.textures.target, gpu::Access::color_attachment);
    gpu::ColorAttachment color;
    color.view = context.textures.target.view();
    color.clear = VkClearColorValue{{red, green, blue, 1.0f}};
    context.commands.begin_rendering({std::span(&color, 1)});
    context.commands.end_rendering();
}

TEST_F(ViewNodesTest, NodesRunInPhaseOrderWhateverTheirRegistrationOrder) {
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
    const app::Handle<Image> plain = target(64, 64), phased = target(64, 64);
    spawn_camera(plain, app::Transform::from_xyz(0, 0, 3));
    const app::Entity marked = spawn_camera(phased, app::Transform::from_xyz(0, 0, 3));
    world().insert(marked, DepthPrepass{}, NormalPrepass{}, MotionVectorPrepass{}, DeferredPrepass{});
    const Image forward = capture(plain);
    // The second frame draws both cameras again.
    const Image through_phases = capture(phased);
    EXPECT_EQ(ran.size(), 2u);
    ASSERT_FALSE(forward.data.empty());
    EXPECT_EQ(forward.data, through_phases.data);
    std::size_t lit = 0;
    for (std::size_t i = 0; i < forward.data.size(); i += 4) lit += forward.data[i] > 60;
    EXPECT_GT(lit, 500u);
}

TEST_F(ViewNodesTest, AFailingNodeIsSkippedAndTheOthersStillRun) {
    add("paints green", ViewPhase::post_process, 0, [](const ViewNodeContext& context) { clear_target(context, 0.0f, 1.0f, 0.0f); });
    add("fails", ViewPhase::post_process, 1, [](const ViewNodeContext& context) {
        gpu::ColorAttachment color;
        color.view = context.textures.target.view();
        context.commands.use(context.textures.target, gpu::Access::color_attachment);
        context.commands.begin_rendering({std::span(&color, 1)});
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
        ASSERT_EQ(shot.data[i], 0u);
        ASSERT_EQ(shot.data[i + 1], 255u);
    }
}

TEST_F(ViewNodesTest, UniformsCarryThePreviousFramesViewProjectionAndTheSizes) {
    std::vector<ViewUniforms> seen;
    add("uniforms", ViewPhase::prepass, 0, [&](const ViewNodeContext& context) { seen.push_back(context.uniforms); });
    Camera settings;
    settings.viewport = Viewport{{8, 4}, {32, 20}};
    const app::Entity camera = spawn_camera(target(64, 48), app::Transform::from_xyz(0, 0, 3), app::RenderLayers(), settings);
    world().insert(camera, DepthPrepass{});
    app.update();
    world().get_mut<app::Transform>(camera)->translation.x() = 0.5f;
    app.update();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].previous_clip_from_world.isApprox(seen[0].clip_from_world));
    EXPECT_TRUE(seen[1].previous_clip_from_world.isApprox(seen[0].clip_from_world));
    EXPECT_FALSE(seen[1].clip_from_world.isApprox(seen[0].clip_from_world));
    EXPECT_TRUE((seen[1].clip_from_view * seen[1].view_from_clip).isIdentity(1e-5f));
    EXPECT_TRUE((seen[1].view_from_world * seen[1].world_from_view).isIdentity(1e-5f));
    EXPECT_EQ(seen[1].target_size, Eigen::Vector2f(64, 48));
    EXPECT_EQ(seen[1].viewport_size, Eigen::Vector2f(32, 20));
    EXPECT_EQ(seen[1].jitter, Eigen::Vector2f::Zero());
}

}  // namespace
}  // namespace render_platform::render
