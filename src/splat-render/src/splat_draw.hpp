#pragma once

// The splats' share of every view's pass. Per frame the visible clouds are
// gathered; per view of a splat camera their splats are projected, sorted
// back to front and uploaded (again only when the view, a cloud or its
// placement changed, or the camera asks for a new sort), then drawn as one
// instanced quad draw, blended over the view's meshes and depth-tested
// against them without writing depth.

#include <splat_render/components.hpp>
#include <splat_render/projection.hpp>

#include <render_platform/render/view_draws.hpp>

#include <render_platform/gpu/context.hpp>
#include <render_platform/gpu/resources.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace splat_render::detail {

namespace rr = render_platform::render;
namespace app = render_platform::app;
namespace rgpu = render_platform::gpu;

class SplatDraw final : public rr::ViewDraw {
public:
    explicit SplatDraw(std::shared_ptr<rgpu::GpuContext> context);

    void prepare(app::World& world, rr::RenderAssets& assets) override;
    void prepare_view(const rr::ViewDrawTarget& target) override;
    void record(rgpu::CommandRecorder& commands, const rr::ViewDrawTarget& target) override;

private:
    struct Cloud {
        const PlanarGaussian3d* cloud;
        CloudPlacement placement;
        const app::RenderLayers* layers;
    };
    /// What a view's sorted splats were made from.
    struct Made {
        Eigen::Matrix4f view_from_world;
        Eigen::Matrix4f clip_from_view;
        Eigen::Vector2f size;
        std::vector<const PlanarGaussian3d*> clouds;
        std::vector<Eigen::Matrix4f> placements;
        bool operator==(const Made&) const = default;
    };
    struct ViewSplats {
        Made made;
        rgpu::Buffer buffer;
        VkDescriptorSet group = VK_NULL_HANDLE;
        std::uint32_t count = 0;
        std::uint64_t frame = 0;
    };
    struct Camera {
        bool resort = false;
        /// Still warming up: sorted again until a sorted frame was drawn.
        bool warmup = false;
    };

    void project(const rr::ViewDrawTarget& target, const std::vector<const Cloud*>& seen);

    std::shared_ptr<rgpu::GpuContext> context_;
    rgpu::BindGroupLayout empty_layout_;
    rgpu::BindGroupLayout splats_layout_;
    /// One quad's two triangles over its four corners, so that each corner is shaded once.
    rgpu::Buffer quad_indices_;
    std::map<rgpu::Format, rgpu::PipelineId> pipelines_;
    std::vector<Cloud> clouds_;
    /// The splat cameras of this frame, by entity.
    std::unordered_map<std::uint64_t, Camera> cameras_;
    std::unordered_map<std::uint64_t, ViewSplats> views_;
    /// Cameras whose sorted splats were drawn: their warm-up ends.
    std::vector<std::uint64_t> sorted_;
    std::vector<ProjectedSplat> projected_;
    std::vector<std::pair<float, std::uint32_t>> order_;
    std::vector<ProjectedSplat> sorted_splats_;
    std::uint64_t frame_ = 0;
};

}  // namespace splat_render::detail
