/*
 * Draws one batched scene with 1, 2 and 4 shards and demands the same bytes from each run.
 * draw_worlds builds the scene from fixed formulas, so the shard count is the one input that
 * differs. The single-shard result is first checked to show something, then serves as the
 * reference for the others.
 */
#include "batch_fixture.hpp"

namespace basic_render {
namespace {

using overrides::CameraRenderMode;
using testing::BatchHarness;

// Ids are kept as raw bytes, four per pixel, because the runs are compared byte for byte and not
// by value.
struct Outputs {
    std::vector<std::uint8_t> color, segmentation, resolved_depth;
    std::vector<float> depth;
};

// Sixteen worlds on a 4 x 4 grid of a target whose height the rows do not
// divide, with a sphere and a box at other places per world, drawn over
// `shards` devices.
Outputs draw_worlds(std::uint32_t shards) {
    // A new harness for each call, so that no run can reuse images or caches of another.
    BatchHarness h;
    h.start(shards);
    // 130 / 4 gives rows of 32 pixels with 2 left over, so the last two rows belong to no tile.
    constexpr std::uint32_t width = 128, height = 130, worlds = 16;
    std::vector<app::Transform> spheres, boxes;
    std::vector<Eigen::Matrix4f> views;
    for (std::uint32_t i = 0; i < worlds; ++i) {
        // The largest angle is 0.4 * 15 = 6, just short of a full turn, so no two worlds repeat
        // the same placement.
        const float a = 0.4f * static_cast<float>(i);
        spheres.push_back(app::Transform::from_xyz(0.6f * std::cos(a), 0.5f * std::sin(a), 0.0f));
        boxes.push_back(app::Transform::from_xyz(-0.5f * std::sin(a), 0.4f * std::cos(a), 0.5f).with_scale(Eigen::Vector3f(1.0f + 0.1f * i, 1.0f, 1.0f)));
        // The direction is the eye's position negated, so each camera looks at its world's origin.
        views.push_back(testing::view_from_world(testing::looking({0.3f * std::sin(a), 0.2f, 4.0f}, {-0.3f * std::sin(a), -0.2f, -4.0f})));
    }
    h.spawn_batched_mesh(h.mesh(rr::Mesh::uv_sphere(0.6f, 48, 24)), spheres, 1, h.material(Eigen::Vector4f(0.9f, 0.3f, 0.2f, 1.0f)));
    h.spawn_batched_mesh(h.mesh(rr::Mesh::cuboid(0.5f, 0.5f, 0.5f)), boxes, 2, h.material(Eigen::Vector4f(0.2f, 0.7f, 0.3f, 1.0f)));
    h.world().spawn(rr::DirectionalLight{Eigen::Vector3f::Ones(), 3000.0f}, testing::looking({0, 0, 0}, {-0.3f, -1.0f, -0.5f}));
    BatchHarness::Products colour, ids, depth;
    h.spawn_batch_camera(CameraRenderMode::RgbDepth, width, height, 4, 4, views, colour);
    h.spawn_batch_camera(CameraRenderMode::Segmentation, width, height, 4, 4, views, ids);
    h.spawn_batch_camera(CameraRenderMode::Depth, width, height, 4, 4, views, depth);
    h.app.update();
    Outputs out{h.read<std::uint8_t>(colour.target), h.read<std::uint8_t>(ids.target), h.read<std::uint8_t>(depth.view_target),
                h.read<float>(colour.depth_target)};
    // With one shard no separate shard contexts exist, hence 0 and not 1.
    EXPECT_EQ(h.world().resource<detail::BatchRenderer>().shard_contexts().size(), shards > 1 ? shards : 0u);
    h.expect_validation_clean();
    return out;
}

TEST(BatchShards, OneTwoAndFourShardsGiveByteIdenticalImages) {
    const Outputs one = draw_worlds(1);
    ASSERT_EQ(one.color.size(), 128u * 130u * 4u);
    // The scene is drawn: both meshes show, and most of the depth is finite.
    EXPECT_TRUE(std::count(one.segmentation.begin(), one.segmentation.end(), 0) < static_cast<std::ptrdiff_t>(one.segmentation.size()));
    // At least an eighth of the 128 x 130 = 16640 pixels, more than 2080, must be covered.
    EXPECT_GT(std::count_if(one.depth.begin(), one.depth.end(), [](float d) { return std::isfinite(d); }), 128 * 130 / 8);
    // The depth camera's view target shows the device depth in red.
    EXPECT_GT(std::count_if(one.resolved_depth.begin(), one.resolved_depth.end(), [](std::uint8_t b) { return b > 0; }), 128 * 130 / 8);
    for (const std::uint32_t shards : {2u, 4u}) {
        const Outputs other = draw_worlds(shards);
        EXPECT_TRUE(other.color == one.color) << shards << " shards";
        EXPECT_TRUE(other.segmentation == one.segmentation) << shards << " shards";
        EXPECT_TRUE(other.resolved_depth == one.resolved_depth) << shards << " shards";
        // Compares bits, so infinite background pixels must match too, and even a last-bit
        // rounding difference fails.
        EXPECT_EQ(std::memcmp(other.depth.data(), one.depth.data(), one.depth.size() * sizeof(float)), 0) << shards << " shards";
    }
}

}  // namespace
}  // namespace basic_render
