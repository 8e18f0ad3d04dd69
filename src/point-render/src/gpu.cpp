/*
 * Uploads one point cloud to the GPU and keeps that copy current. Creation sizes the storage
 * buffer to the cloud and fills both buffers. Later updates always rewrite the matrix, but touch
 * the points only when the version differs. The descriptor set names the buffers held at the time
 * of the call, so it must be requested again after an update that may have replaced them.
 */
#include <point_render/gpu.hpp>

#include <algorithm>

namespace point_render::gpu {
namespace {

constexpr VkShaderStageFlags kVertexFragment = VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;
const point_cloud::PointCloudPoint kZeroPoint{};

std::span<const std::byte> point_bytes(const point_cloud::PointCloud& cloud) {
    if (cloud.points.empty()) return std::as_bytes(std::span(&kZeroPoint, 1));
    return std::as_bytes(std::span(cloud.points));
}

std::span<const std::byte> matrix_bytes(const Eigen::Matrix4f& m) {
    // Eigen stores this matrix column by column, so its 16 floats go out unchanged as 64 bytes.
    return std::as_bytes(std::span<const float>(m.data(), 16));
}

}  // namespace

rgpu::BindGroupLayout points_layout(rgpu::GpuContext& context) {
    const rgpu::BindingLayoutEntry entries[] = {
        {0, rgpu::BindingType::storage_buffer, kVertexFragment, 1},
        {1, rgpu::BindingType::uniform_buffer, VK_SHADER_STAGE_VERTEX_BIT, 1},
    };
    return context.bindings().layout(entries);
}

GpuPointCloud create_gpu_point_cloud(rgpu::GpuContext& context, const point_cloud::PointCloud& cloud, const Eigen::Matrix4f& world_from_local) {
    GpuPointCloud gpu;
    const auto points = point_bytes(cloud);
    gpu.points_buffer = context.create_buffer({"point cloud storage buffer", points.size(), rgpu::BufferUsage::storage | rgpu::BufferUsage::copy_dst});
    gpu.transform_buffer = context.create_buffer({"point cloud transform buffer", 64, rgpu::BufferUsage::uniform | rgpu::BufferUsage::copy_dst});
    context.write_buffer(gpu.points_buffer, 0, points);
    context.write_buffer(gpu.transform_buffer, 0, matrix_bytes(world_from_local));
    gpu.version = cloud.version;
    gpu.point_count = static_cast<std::uint32_t>(cloud.points.size());
    gpu.capacity = std::max(gpu.point_count, 1u);
    return gpu;
}

std::uint64_t update_gpu_point_cloud(rgpu::GpuContext& context, GpuPointCloud& gpu, const point_cloud::PointCloud& cloud,
                                     const Eigen::Matrix4f& world_from_local) {
    context.write_buffer(gpu.transform_buffer, 0, matrix_bytes(world_from_local));
    if (cloud.version == gpu.version) return 0;
    // Capacity stays put when a cloud shrinks: with room for 100 points, going to 40 and then 90
    // rewrites in place, while 101 allocates 3232 bytes.
    if (cloud.points.size() <= gpu.capacity) {
        const auto points = std::as_bytes(std::span(cloud.points));
        if (!points.empty()) context.write_buffer(gpu.points_buffer, 0, points);
        gpu.point_count = static_cast<std::uint32_t>(cloud.points.size());
        gpu.version = cloud.version;
        return points.size();
    }
    gpu = create_gpu_point_cloud(context, cloud, world_from_local);
    return gpu.points_buffer.size();
}

VkDescriptorSet points_group(rgpu::GpuContext& context, const rgpu::BindGroupLayout& layout, const GpuPointCloud& gpu) {
    const rgpu::BindingResource resources[] = {
        {0, rgpu::BufferBinding{gpu.points_buffer, 0, gpu.points_buffer.size()}},
        {1, rgpu::BufferBinding{gpu.transform_buffer, 0, 64}},
    };
    return context.bindings().group(layout, resources);
}

}  // namespace point_render::gpu
