/*
 * Checks the depth and normal textures that the prepass writes, by reading them back on the CPU.
 * The fixture registers a view node that copies both textures into one buffer while a frame
 * renders; the tests place meshes, call app.update() and then read single pixels through depth()
 * and normal(). Those helpers therefore show the frame of the latest update, and a value that is
 * needed later has to be saved before the next one. Depth is reversed: near / distance on a
 * surface, and 0 where nothing was drawn.
 */
#include "test_support/render_fixture.hpp"

#include <render_platform/render/camera_settings.hpp>
#include <render_platform/render/view_nodes.hpp>

#include <Eigen/Core>

#include <cmath>
#include <cstring>
#include <vector>

namespace render_platform::render {
namespace {

using testing::RenderTest;

constexpr std::uint32_t kSize = 128;

// A camera at the origin looking down -Z through the phases with a depth
// and a normal prepass; an after-prepass node copies both products into a
// host-visible buffer.
class PrepassTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        const std::uint64_t pixels = std::uint64_t{kSize} * kSize;
        // Each pixel takes 12 bytes: 4 for a depth float and 8 for a normal of four half floats.
        // For 128 x 128 pixels that is 196608 bytes, with the depths in the first 65536.
        read = context->create_buffer({"prepass_read", pixels * 12, gpu::BufferUsage::storage, gpu::MemoryLocation::readback});
        world().resource_mut<ViewNodes>().bypass_change_detection().add(
            ViewNode{"read prepass", ViewPhase::after_prepass, 0, [this, pixels](const ViewNodeContext& context) {
                         context.commands.use(context.textures.depth, gpu::Access::copy_src);
                         context.commands.use(*context.textures.normals, gpu::Access::copy_src);
                         context.commands.use(read, gpu::Access::copy_dst);
                         context.commands.copy_image_to_buffer(context.textures.depth, 0, read, 0);
                         // The normals start right behind the depth block, at pixels * 4; normal()
                         // relies on the same offset.
                         context.commands.copy_image_to_buffer(*context.textures.normals, 0, read, pixels * 4);
                     }});
        camera = spawn_camera(target(kSize, kSize), app::Transform());
        // copy_src joins the usages because the node above copies out of the camera's textures.
        world().insert(camera, Camera3d{TextureUsages::render_attachment | TextureUsages::copy_src}, DepthPrepass{}, NormalPrepass{},
                       Projection{PerspectiveProjection{}});
    }

    // Rows are packed without padding, so pixel (64, 64) lies at byte (64 * 128 + 64) * 4 = 33024.
    // The memcpy turns raw bytes into a float without breaking the aliasing rules.
    float depth(std::uint32_t x, std::uint32_t y) const {
        float value;
        std::memcpy(&value, read.mapped().data() + (std::size_t{y} * kSize + x) * 4, 4);
        return value;
    }
    // Skips the depth block, then steps 8 bytes a pixel. The fourth half float is read but not
    // returned.
    Eigen::Vector3f normal(std::uint32_t x, std::uint32_t y) const {
        Eigen::half texel[4];
        std::memcpy(texel, read.mapped().data() + std::size_t{kSize} * kSize * 4 + (std::size_t{y} * kSize + x) * 8, 8);
        return {static_cast<float>(texel[0]), static_cast<float>(texel[1]), static_cast<float>(texel[2])};
    }

    gpu::Buffer read;
    app::Entity camera;
};

TEST_F(PrepassTest, APlaneFacingTheCameraHasItsDepthAndTheViewNormalAtEveryPixel) {
    // The camera turned to look down -X, so that world and view normals
    // differ; Mesh::plane faces +Y, turned to face +X, 5 m in front of it.
    const float distance = 5.0f;
    // A quarter turn about +Y takes the viewing direction -Z to -X. World +X then becomes view +Z,
    // which is the normal expected below; a prepass that wrote world normals would give +X and
    // fail.
    world().get_mut<app::Transform>(camera)->rotation = Eigen::Quaternionf(Eigen::AngleAxisf(1.5707963f, Eigen::Vector3f::UnitY()));
    app::Transform placed = app::Transform::from_xyz(-distance, 0.0f, 0.0f);
    placed.rotation = Eigen::Quaternionf(Eigen::AngleAxisf(-1.5707963f, Eigen::Vector3f::UnitZ()));
    spawn_mesh(Mesh::plane(100.0f), material({0.5f, 0.5f, 0.5f, 1.0f}), placed);
    app.update();
    // With a reversed projection and an infinite far plane, depth is near / distance. It is the
    // same for the whole plane, since distance is measured along the view axis and not along each
    // pixel's ray.
    const float expected = PerspectiveProjection{}.near / distance;
    std::size_t wrong_depth = 0, wrong_normal = 0;
    for (std::uint32_t y = 0; y < kSize; ++y) {
        for (std::uint32_t x = 0; x < kSize; ++x) {
            // Wrong pixels are counted rather than checked one by one, so that a failure gives one
            // message with the centre value and not up to 16384 of them. The small absolute term
            // keeps the limit above zero for tiny depths.
            wrong_depth += std::abs(depth(x, y) - expected) > 1e-6f * expected + 1e-9f;
            wrong_normal += (normal(x, y) - Eigen::Vector3f::UnitZ()).norm() > 2e-3f;
        }
    }
    EXPECT_EQ(wrong_depth, 0u) << "centre " << depth(kSize / 2, kSize / 2) << " expected " << expected;
    EXPECT_EQ(wrong_normal, 0u) << "centre " << normal(kSize / 2, kSize / 2).transpose();
}

TEST_F(PrepassTest, ASphereCoversThePixelsOfItsProjectedDisc) {
    const float radius = 1.0f, distance = 6.0f;
    spawn_mesh(Mesh::uv_sphere(radius, 128, 64), material({0.5f, 0.5f, 0.5f, 1.0f}), app::Transform::from_xyz(0.0f, 0.0f, -distance));
    app.update();
    std::size_t covered = 0;
    for (std::uint32_t y = 0; y < kSize; ++y) {
        // Untouched pixels hold 0, the depth of an infinitely far point, so a positive value means
        // that the sphere covers the pixel.
        for (std::uint32_t x = 0; x < kSize; ++x) covered += depth(x, y) > 0.0f;
    }
    // The silhouette of a centred sphere is a disc of angular radius asin(r / d).
    const float focal = 0.5f * kSize / std::tan(0.5f * PerspectiveProjection{}.fov);
    // tan(asin(r / d)) equals r / sqrt(d * d - r * r), here 1 / sqrt(35) = 0.169. With a field of
    // view of pi/4 the focal length is about 154.5 pixels, which gives a disc radius of 26.1
    // pixels and an area of about 2143.
    const float disc_radius = focal * radius / std::sqrt(distance * distance - radius * radius);
    const float disc = 3.14159265f * disc_radius * disc_radius;
    // The 1 % margin, some 21 pixels, leaves room for the faceted outline and for pixels that the
    // edge cuts.
    EXPECT_NEAR(static_cast<float>(covered), disc, 0.01f * disc);
    // The sphere's centre pixel faces the camera.
    EXPECT_LT((normal(kSize / 2, kSize / 2) - Eigen::Vector3f::UnitZ()).norm(), 0.03f);
}

TEST_F(PrepassTest, OnlyOpaqueAndKeptMaskedFragmentsWriteDepth) {
    struct Case {
        const char* label;
        AlphaMode mode;
        float alpha;
        bool writes;
    };
    // The alphas are chosen so that the mode decides and not the alpha alone: 0.2 writes when
    // opaque but is cut by a mask at 0.5, and 0.8 passes that mask but writes nothing when
    // blended.
    const Case cases[] = {
        {"opaque", AlphaOpaque{}, 0.2f, true},
        {"masked, kept", AlphaMask{0.5f}, 0.8f, true},
        {"masked, cut", AlphaMask{0.5f}, 0.2f, false},
        {"blended", AlphaBlend{}, 0.8f, false},
    };
    app::Transform placed = app::Transform::from_xyz(0.0f, 0.0f, -5.0f);
    // A quarter turn about +X takes the plane's +Y normal to +Z, towards the camera. Turned the
    // other way it would show its back face.
    placed.rotation = Eigen::Quaternionf(Eigen::AngleAxisf(1.5707963f, Eigen::Vector3f::UnitX()));
    for (const Case& c : cases) {
        StandardMaterial m;
        m.base_color = {0.5f, 0.5f, 0.5f, c.alpha};
        m.alpha_mode = c.mode;
        const app::Entity mesh = spawn_mesh(Mesh::plane(100.0f), assets<StandardMaterial>().add(std::move(m)), placed);
        app.update();
        EXPECT_EQ(depth(kSize / 2, kSize / 2) > 0.0f, c.writes) << c.label;
        // The plane has to go before the next case: an opaque one left behind would give the cut
        // and blended cases a positive depth.
        world().despawn(mesh);
    }
}

// With the double-buffered marker a node also gets the depth of the
// camera's previous frame; null without the marker.
TEST_F(PrepassTest, ADoubleBufferedDepthGivesLastFramesDepthBesideThisFrames) {
    const std::uint64_t pixels = std::uint64_t{kSize} * kSize;
    // The earlier depth gets a buffer of its own, so that both frames' values can be compared
    // after one update.
    const gpu::Buffer previous_read =
        context->create_buffer({"previous_depth_read", pixels * 4, gpu::BufferUsage::storage, gpu::MemoryLocation::readback});
    bool given = false, own = false;
    // The node captures locals of this test by reference and stays registered, so the app may only
    // be updated while the test body runs.
    world().resource_mut<ViewNodes>().bypass_change_detection().add(
        ViewNode{"read previous depth", ViewPhase::after_prepass, 1, [&](const ViewNodeContext& context) {
                     // Set anew whenever the node runs, so the checks after an update see that
                     // frame's answer and not an older one.
                     given = context.textures.previous_depth != nullptr;
                     if (!given) return;
                     // Equal ids would mean that the node was handed this frame's texture under
                     // both names.
                     own = context.textures.previous_depth->id() == context.textures.depth.id();
                     context.commands.use(*context.textures.previous_depth, gpu::Access::copy_src);
                     context.commands.use(previous_read, gpu::Access::copy_dst);
                     context.commands.copy_image_to_buffer(*context.textures.previous_depth, 0, previous_read, 0);
                 }});
    const auto previous_depth = [&](std::uint32_t x, std::uint32_t y) {
        float value;
        std::memcpy(&value, previous_read.mapped().data() + (std::size_t{y} * kSize + x) * 4, 4);
        return value;
    };
    app::Transform placed = app::Transform::from_xyz(0.0f, 0.0f, -5.0f);
    placed.rotation = Eigen::Quaternionf(Eigen::AngleAxisf(1.5707963f, Eigen::Vector3f::UnitX()));
    const app::Entity plane = spawn_mesh(Mesh::plane(100.0f), material({0.5f, 0.5f, 0.5f, 1.0f}), placed);
    app.update();
    // Without the marker the node returns early, so previous_read has not been written yet at this
    // point.
    EXPECT_FALSE(given);

    // Frames at 5 m, then 4 m, then 2 m: each reads the one before, also
    // the first with the marker, whose previous frame had none.
    world().insert(camera, DepthPrepassDoubleBuffer{});
    const float near = PerspectiveProjection{}.near;
    // In the first round the earlier depth is near / 5 and the new one near / 4; in the second
    // they are near / 4 and near / 2. Since the distance changes each time, a stale or swapped
    // texture cannot pass.
    for (const float distance : {4.0f, 2.0f}) {
        // Saved before the update, which overwrites the buffer that depth() reads.
        const float before = depth(kSize / 2, kSize / 2);
        world().get_mut<app::Transform>(plane)->translation.z() = -distance;
        app.update();
        ASSERT_TRUE(given);
        EXPECT_FALSE(own);
        // Exact equality holds because both sides are copies of the same stored depth, with no
        // arithmetic in between.
        EXPECT_EQ(previous_depth(kSize / 2, kSize / 2), before) << distance;
        EXPECT_NEAR(depth(kSize / 2, kSize / 2), near / distance, 1e-6f * near / distance) << distance;
    }
}

}  // namespace
}  // namespace render_platform::render
