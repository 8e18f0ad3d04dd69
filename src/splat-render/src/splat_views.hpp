#pragma once

// The sorted splats of the views one device draws. Per frame the visible
// clouds are gathered; per view its splats are projected, sorted back to
// front and uploaded (again only when the view, a cloud or its placement
// changed, or a new sort is asked for), then drawn as one instanced quad
// draw, blended over the view's meshes and depth-tested against them
// without writing depth.

#include <splat_render/components.hpp>
#include <splat_render/projection.hpp>

#include <render_platform/app/render_layers.hpp>
#include <render_platform/app/world.hpp>

#include <render_platform/gpu/binding.hpp>
#include <render_platform/gpu/context.hpp>
#include <render_platform/gpu/format.hpp>
#include <render_platform/gpu/frame.hpp>
#include <render_platform/gpu/pipeline.hpp>
#include <render_platform/gpu/resources.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace splat_render::detail {

namespace app = render_platform::app;
namespace rgpu = render_platform::gpu;

class SplatViews {
public:
    struct Cloud {
        const PlanarGaussian3d* cloud;
        CloudPlacement placement;
        const app::RenderLayers* layers;
    };
    /// A view: its camera and, for the tiles of a batch camera, its world.
    using Key = std::pair<std::uint64_t, std::uint64_t>;

    explicit SplatViews(std::shared_ptr<rgpu::GpuContext> context);

    /// Once per frame before any view: the visible clouds.
    void gather(app::World& world);
    const std::vector<Cloud>& clouds() const noexcept { return clouds_; }

    /// The splats of `seen` as view `key` sees them, sorted again when what
    /// they are made from changed or `resort` is set; the pipeline of
    /// `format` queued. True when they were sorted.
    bool prepare(const Key& key, const SplatView& view, const std::vector<const Cloud*>& seen, bool resort, rgpu::Format format,
                 const rgpu::BindGroupLayout& view_layout);
    /// Inside the view's pass, viewport and scissor set.
    void record(rgpu::CommandRecorder& commands, const Key& key, rgpu::Format format, VkDescriptorSet view_set, std::uint32_t view_offset);

private:
    /// What a view's sorted splats were made from.
    struct Made {
        Eigen::Matrix4f view_from_world;
        Eigen::Matrix4f clip_from_view;
        Eigen::Vector2f size;
        std::vector<const PlanarGaussian3d*> clouds;
        std::vector<Eigen::Matrix4f> placements;
        bool operator==(const Made&) const = default;
    };
    struct Sorted {
        Made made;
        rgpu::Buffer buffer;
        VkDescriptorSet group = VK_NULL_HANDLE;
        std::uint32_t count = 0;
        std::uint64_t frame = 0;
    };

    void project(const SplatView& view, const std::vector<const Cloud*>& seen);

    std::shared_ptr<rgpu::GpuContext> context_;
    rgpu::BindGroupLayout empty_layout_;
    rgpu::BindGroupLayout splats_layout_;
    /// One quad's two triangles over its four corners, so that each corner is shaded once.
    rgpu::Buffer quad_indices_;
    std::map<rgpu::Format, rgpu::PipelineId> pipelines_;
    std::vector<Cloud> clouds_;
    std::map<Key, Sorted> views_;
    Made made_;
    std::vector<ProjectedSplat> projected_;
    std::vector<std::pair<float, std::uint32_t>> order_;
    std::vector<ProjectedSplat> sorted_splats_;
    std::uint64_t frame_ = 0;
};

}  // namespace splat_render::detail
