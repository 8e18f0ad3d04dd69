#include "batch_fixture.hpp"

#include <map>
#include <numbers>

namespace basic_render {
namespace {

using overrides::CameraRenderMode;
using render::segmentation::SegmentationSlots;
using testing::BatchTest;

TEST(SegmentationSlots, SlotsStepByTheDeviceAlignmentAndHoldTheTagPlusOne) {
    const std::uint32_t tags[] = {0, 7, 4294967295u};
    for (const std::uint64_t alignment : {16u, 256u}) {
        SegmentationSlots slots;
        slots.write(tags, alignment);
        ASSERT_EQ(slots.offsets.size(), 3u);
        ASSERT_EQ(slots.bytes.size(), 3 * alignment);
        const std::uint32_t expected[] = {1, 8, 0};
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(slots.offsets[i], alignment * i);
            std::uint32_t value = 0;
            std::memcpy(&value, slots.bytes.data() + slots.offsets[i], sizeof(value));
            EXPECT_EQ(value, expected[i]);
        }
    }
}

std::map<std::uint32_t, std::size_t> histogram(const std::vector<std::uint32_t>& ids) {
    std::map<std::uint32_t, std::size_t> counts;
    for (const std::uint32_t id : ids) ++counts[id];
    return counts;
}

// The view's pixels that a sphere of radius r at distance d covers: a disc
// of radius f tan(asin(r / d)), f the focal length in pixels.
double disc_pixels(double r, double d, std::uint32_t size) {
    const double f = 0.5 * size / std::tan(0.5 * rr::PerspectiveProjection{}.fov);
    const double rho = f * std::tan(std::asin(r / d));
    return std::numbers::pi * rho * rho;
}

TEST_F(BatchTest, TaggedMeshesWriteTheirTagPlusOneAndUntaggedOnesHideNothing) {
    constexpr std::uint32_t size = 128;
    const float r = 0.5f, d = 4.0f;
    const auto sphere = mesh(rr::Mesh::uv_sphere(r, 128, 64));
    // A sphere on the view axis with tag 0, an untagged box in front of
    // it, two spheres sharing one tag and one with the largest tag, which
    // wraps to the background value.
    spawn_mesh(sphere, app::Transform(), 0);
    spawn_mesh(mesh(rr::Mesh::cuboid(0.3f, 0.3f, 0.3f)), app::Transform::from_xyz(0.3f, 0.0f, 1.5f));
    spawn_mesh(sphere, app::Transform::from_xyz(-1.3f, 0.8f, 0.0f), 41);
    spawn_mesh(sphere, app::Transform::from_xyz(1.3f, 0.8f, 0.0f), 41);
    spawn_mesh(sphere, app::Transform::from_xyz(0.0f, -1.1f, 0.0f), 4294967295u);
    Products products;
    spawn_camera(CameraRenderMode::Segmentation, size, size, app::Transform::from_xyz(0.0f, 0.0f, d), products);
    app.update();
    const auto counts = histogram(read<std::uint32_t>(products.target));

    const double expected = disc_pixels(r, d, size);
    ASSERT_EQ(counts.count(1), 1u);
    EXPECT_NEAR(static_cast<double>(counts.at(1)), expected, 0.02 * expected);
    ASSERT_EQ(counts.count(42), 1u);
    EXPECT_GT(counts.at(42), static_cast<std::size_t>(expected));
    EXPECT_EQ(counts.size(), 3u);  // 0 (background and the wrapped tag), 1 and 42
}

TEST_F(BatchTest, ASegmentationViewWithNoTaggedMeshDrawsNothing) {
    spawn_mesh(mesh(rr::Mesh::uv_sphere(1.0f, 32, 16)), app::Transform());
    Products products;
    spawn_camera(CameraRenderMode::Segmentation, 64, 64, app::Transform::from_xyz(0.0f, 0.0f, 4.0f), products);
    for (int frame = 0; frame < 2; ++frame) app.update();
    const auto counts = histogram(read<std::uint32_t>(products.target));
    EXPECT_EQ(counts, (std::map<std::uint32_t, std::size_t>{{0u, 64u * 64u}}));
}

}  // namespace
}  // namespace basic_render
