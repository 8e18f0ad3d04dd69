#pragma once

// The point clouds' share of every view's pass: the GPU copies of the
// clouds, kept across frames by entity, and one instanced quad draw per
// cloud a view sees.

#include <point_render/gpu.hpp>

#include <render_platform/render/view_draws.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace point_render::detail {

namespace rr = render_platform::render;
namespace app = render_platform::app;
namespace rgpu = render_platform::gpu;

class PointCloudDraw final : public rr::ViewDraw {
public:
    explicit PointCloudDraw(std::shared_ptr<rgpu::GpuContext> context);

    void prepare(app::World& world, rr::RenderAssets& assets) override;
    void prepare_view(const rr::ViewDrawTarget& target) override;
    void record(rgpu::CommandRecorder& commands, const rr::ViewDrawTarget& target) override;

private:
    struct Copy {
        gpu::GpuPointCloud gpu;
        std::uint64_t frame = 0;
    };
    struct Drawn {
        const rr::GpuMesh* mesh;
        const app::RenderLayers* layers;
        VkDescriptorSet points;
        std::uint32_t point_count;
    };

    std::shared_ptr<rgpu::GpuContext> context_;
    rgpu::BindGroupLayout empty_layout_;
    rgpu::BindGroupLayout points_layout_;
    std::map<rgpu::Format, rgpu::PipelineId> pipelines_;
    std::unordered_map<std::uint64_t, Copy> copies_;
    std::vector<Drawn> drawn_;
    std::uint64_t frame_ = 0;
};

}  // namespace point_render::detail
