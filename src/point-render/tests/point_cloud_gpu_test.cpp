/*
 * Checks how large a point cloud's GPU copy is and when it is rewritten. Each test creates a copy
 * from a generated cloud, and the later ones update it and compare the returned byte count with
 * the copy's fields. The version decides whether points are uploaded, the capacity whether the
 * buffer is reused.
 */
#include <point_render/gpu.hpp>

#include "test_support/render_fixture.hpp"

#include <gtest/gtest.h>

namespace point_render::gpu {
namespace {

point_cloud::PointCloud cloud_of(std::size_t count, std::uint64_t version) {
    point_cloud::PointCloud cloud;
    // Two groups of four floats make 32 bytes per point, the unit behind the byte counts below.
    cloud.points.resize(count, point_cloud::PointCloudPoint{{1, 2, 3, 4}, {1, 0, 0, 1}});
    cloud.version = version;
    return cloud;
}

TEST(GpuPointCloud, AnEmptyCloudHoldsOneZeroPointAndDrawsNone) {
    const auto context = render_platform::render::testing::validated_context();
    const GpuPointCloud gpu = create_gpu_point_cloud(*context, cloud_of(0, 1), Eigen::Matrix4f::Identity());
    EXPECT_EQ(gpu.points_buffer.size(), 32u);
    EXPECT_EQ(gpu.transform_buffer.size(), 64u);
    EXPECT_EQ(gpu.capacity, 1u);
    EXPECT_EQ(gpu.point_count, 0u);
    EXPECT_EQ(gpu.version, 1u);
}

TEST(GpuPointCloud, ShrinkingRewritesInPlaceAndGrowingReplacesWithTheExactSize) {
    const auto context = render_platform::render::testing::validated_context();
    GpuPointCloud gpu = create_gpu_point_cloud(*context, cloud_of(100, 1), Eigen::Matrix4f::Identity());
    const std::uint64_t first_buffer = gpu.points_buffer.id();
    EXPECT_EQ(gpu.points_buffer.size(), 3200u);

    // Writes 10 × 32 = 320 bytes; capacity stays 100 because the buffer is kept.
    EXPECT_EQ(update_gpu_point_cloud(*context, gpu, cloud_of(10, 2), Eigen::Matrix4f::Identity()), 320u);
    EXPECT_EQ(gpu.point_count, 10u);
    EXPECT_EQ(gpu.capacity, 100u);
    EXPECT_EQ(gpu.points_buffer.id(), first_buffer);

    // 150 points exceed the capacity of 100, so a new buffer of 150 × 32 = 4800 bytes replaces the
    // old one.
    EXPECT_EQ(update_gpu_point_cloud(*context, gpu, cloud_of(150, 3), Eigen::Matrix4f::Identity()), 4800u);
    EXPECT_EQ(gpu.point_count, 150u);
    EXPECT_EQ(gpu.capacity, 150u);
    EXPECT_EQ(gpu.points_buffer.size(), 4800u);
    EXPECT_NE(gpu.points_buffer.id(), first_buffer);
    EXPECT_EQ(gpu.version, 3u);
}

TEST(GpuPointCloud, PointsChangedUnderTheSameVersionAreNotUploaded) {
    const auto context = render_platform::render::testing::validated_context();
    GpuPointCloud gpu = create_gpu_point_cloud(*context, cloud_of(4, 7), Eigen::Matrix4f::Identity());
    // Both clouds carry version 7, so the two-point cloud is ignored.
    EXPECT_EQ(update_gpu_point_cloud(*context, gpu, cloud_of(2, 7), Eigen::Matrix4f::Identity()), 0u);
    EXPECT_EQ(gpu.point_count, 4u);
    context->poll(true);
}

}  // namespace
}  // namespace point_render::gpu
