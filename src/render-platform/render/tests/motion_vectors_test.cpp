/*
 * Checks the motion-vector prepass by moving a camera or mesh by a known number of pixels between
 * two frames and reading the vectors back. The fixture registers a view node that copies the
 * motion texture into a mapped buffer on each update, and the motion helper decodes a pixel from
 * it. A test therefore runs one update to establish the previous frame, changes something, runs a
 * second update and then reads. Vectors are in uv units with y down, current position minus
 * previous.
 */
#include "test_support/render_fixture.hpp"

#include <render_platform/render/camera_settings.hpp>
#include <render_platform/render/view_nodes.hpp>

#include <Eigen/Core>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace render_platform::render {
namespace {

using testing::RenderTest;

constexpr std::uint32_t kSize = 128;

// A camera at the origin looking down -Z at a plane 5 m away, with a depth
// and a motion-vector prepass; an after-prepass node copies the motion
// vectors into a host-visible buffer.
class MotionVectorsTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // Four bytes per pixel, two 16-bit floats, so the buffer takes 128 * 128 * 4 = 65536
        // bytes.
        const std::uint64_t pixels = std::uint64_t{kSize} * kSize;
        read = context->create_buffer({"motion_read", pixels * 4, gpu::BufferUsage::storage, gpu::MemoryLocation::readback});
        world().resource_mut<ViewNodes>().bypass_change_detection().add(
            ViewNode{"read motion", ViewPhase::after_prepass, 0, [this](const ViewNodeContext& context) {
                         // The parameter hides the fixture member of the same name. A missing
                         // texture fails the test and leaves the lambda before the copy
                         // dereferences it.
                         ASSERT_NE(context.textures.motion_vectors, nullptr);
                         // Both resources are declared for their side of the copy before it is
                         // recorded.
                         context.commands.use(*context.textures.motion_vectors, gpu::Access::copy_src);
                         context.commands.use(read, gpu::Access::copy_dst);
                         context.commands.copy_image_to_buffer(*context.textures.motion_vectors, 0, read, 0);
                     }});
        camera = spawn_camera(target(kSize, kSize), app::Transform());
        world().insert(camera, DepthPrepass{}, MotionVectorPrepass{}, Projection{PerspectiveProjection{}});
        app::Transform placed = app::Transform::from_xyz(0.0f, 0.0f, -kDistance);
        // A quarter turn about X brings the plane's normal from +Y to +Z, facing the camera.
        placed.rotation = Eigen::Quaternionf(Eigen::AngleAxisf(1.5707963f, Eigen::Vector3f::UnitX()));
        // At 100 m wide the plane still fills the view after the small moves of the cases, so no
        // pixel falls off its edge.
        plane = spawn_mesh(Mesh::plane(100.0f), material({0.5f, 0.5f, 0.5f, 1.0f}), placed);
    }

    // Rows are tightly packed: pixel (2, 1) starts at byte (128 + 2) * 4 = 520. The value belongs
    // to the latest update, so read it before running another.
    Eigen::Vector2f motion(std::uint32_t x, std::uint32_t y) const {
        Eigen::half texel[2];
        std::memcpy(texel, read.mapped().data() + (std::size_t{y} * kSize + x) * 4, 4);
        return {static_cast<float>(texel[0]), static_cast<float>(texel[1])};
    }
    /// The world width of one pixel at the plane (a square target: the
    /// horizontal field of view is the vertical one).
    static float pixel_width() { return 2.0f * kDistance * std::tan(PerspectiveProjection{}.fov / 2.0f) / kSize; }

    static constexpr float kDistance = 5.0f;
    gpu::Buffer read;
    app::Entity camera;
    app::Entity plane;
};

TEST_F(MotionVectorsTest, ACameraOrAMeshMovedByOnePixelGivesMotionVectorsOfOnePixel) {
    struct Case {
        std::string name;
        // Takes the world width of one pixel and applies the case's move. Moves are never undone,
        // which is harmless because motion depends on the difference between two frames.
        std::function<void(float)> move;
        Eigen::Vector2f pixels;
    };
    // The camera moving right moves the image left; the mesh moving up moves it up (uv y down).
    const std::vector<Case> cases = {
        {"camera right", [&](float d) { world().get_mut<app::Transform>(camera)->translation.x() += d; }, {-1.0f, 0.0f}},
        {"camera two pixels down", [&](float d) { world().get_mut<app::Transform>(camera)->translation.y() -= 2.0f * d; }, {0.0f, -2.0f}},
        {"mesh up", [&](float d) { world().get_mut<app::Transform>(plane)->translation.y() += d; }, {0.0f, -1.0f}},
        {"nothing", [](float) {}, {0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives the second update a settled frame to be compared with.
        app.update();
        c.move(pixel_width());
        app.update();
        const Eigen::Vector2f expected = c.pixels / static_cast<float>(kSize);
        std::size_t wrong = 0;
        for (std::uint32_t y = 0; y < kSize; ++y) {
            // The slack is about 1.8e-5 in uv, or 0.002 of a pixel, against a one-pixel step of 1
            // / 128 = 0.0078.
            for (std::uint32_t x = 0; x < kSize; ++x) wrong += (motion(x, y) - expected).norm() > 1e-3f / kSize + 1e-5f;
        }
        EXPECT_EQ(wrong, 0u) << "centre " << motion(kSize / 2, kSize / 2).transpose() * kSize << " pixels";
    }
}

TEST_F(MotionVectorsTest, PixelsWithoutAMeshHaveNoMotion) {
    world().despawn(plane);
    spawn_mesh(Mesh::uv_sphere(0.5f, 24, 16), material({1, 1, 1, 1}), app::Transform::from_xyz(0, 0, -kDistance));
    app.update();
    // One pixel's width at 5 m. The sphere's front is at 4.5 m, where the same step covers 5 / 4.5
    // = 1.11 pixels, while the empty corner must stay at exactly zero despite the camera's move.
    world().get_mut<app::Transform>(camera)->translation.x() += pixel_width();
    app.update();
    EXPECT_EQ(motion(0, 0), Eigen::Vector2f::Zero());
    // The sphere's nearest point is 0.5 m nearer than the plane the step was sized for.
    EXPECT_NEAR(motion(kSize / 2, kSize / 2).x() * kSize, -kDistance / (kDistance - 0.5f), 0.01f);
}

TEST_F(MotionVectorsTest, AJitteredStillCameraHasNoMotion) {
    // The offset changes on each frame and finally returns to zero, so entering, changing and
    // leaving jitter are each tested against a still camera.
    const std::vector<Eigen::Vector2f> jitters = {{0.0f, 0.0f}, {0.25f, -1.0f / 6.0f}, {-0.375f, 5.0f / 18.0f}, {0.0f, 0.0f}};
    for (std::size_t frame = 0; frame < jitters.size(); ++frame) {
        world().insert(camera, TemporalJitter{jitters[frame]});
        app.update();
        // The first frame has no earlier one to compare with, so it just provides the history.
        if (frame == 0) continue;
        std::size_t moving = 0;
        for (std::uint32_t y = 0; y < kSize; ++y) {
            // Measured in pixels, with a limit of a thousandth: the change of jitter between
            // frames must not show up as motion.
            for (std::uint32_t x = 0; x < kSize; ++x) moving += motion(x, y).norm() * kSize > 1e-3f;
        }
        EXPECT_EQ(moving, 0u) << "frame " << frame << ", centre " << motion(kSize / 2, kSize / 2).transpose() * kSize << " pixels";
    }
}

}  // namespace
}  // namespace render_platform::render
