#pragma once

// The GPU copy of one point cloud: its points in a storage buffer (set 1,
// binding 0 of the point pipeline) and its world-from-local matrix in a
// uniform buffer (binding 1).

#include <point_render/point_cloud.hpp>

#include <render_platform/gpu/binding.hpp>
#include <render_platform/gpu/context.hpp>
#include <render_platform/gpu/resources.hpp>

#include <Eigen/Core>

#include <cstdint>
#include <span>

namespace point_render::gpu {

namespace rgpu = render_platform::gpu;

struct GpuPointCloud {
    /// 32 × max(point count, 1) bytes; one zero point for an empty cloud.
    rgpu::Buffer points_buffer;
    /// 64 bytes, column-major.
    rgpu::Buffer transform_buffer;
    /// The `PointCloud::version` the storage buffer holds.
    std::uint64_t version = 0;
    std::uint32_t point_count = 0;
    /// Points the storage buffer holds room for.
    std::uint32_t capacity = 0;
};

/// The layout of the storage and transform buffers.
rgpu::BindGroupLayout points_layout(rgpu::GpuContext& context);

/// Both buffers with their contents.
GpuPointCloud create_gpu_point_cloud(rgpu::GpuContext& context, const point_cloud::PointCloud& cloud, const Eigen::Matrix4f& world_from_local);

/// Rewrites the transform; when the version changed, rewrites the points in
/// place if they fit, else replaces the buffers with ones of the exact size.
/// Returns the bytes of points written.
std::uint64_t update_gpu_point_cloud(rgpu::GpuContext& context, GpuPointCloud& gpu, const point_cloud::PointCloud& cloud,
                            const Eigen::Matrix4f& world_from_local);

/// The set binding both buffers.
VkDescriptorSet points_group(rgpu::GpuContext& context, const rgpu::BindGroupLayout& layout, const GpuPointCloud& gpu);

}  // namespace point_render::gpu
