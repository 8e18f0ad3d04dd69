#pragma once

// One device's share of the override pass. The main device draws the views
// that are not batched, and the batched ones too when there is one shard; it
// draws straight into the store's images. Every other shard draws the tile
// rows of its band of each batched view into full-size images of its own
// (so every tile lies at the same pixels as on the main device and
// rasterises to the same bytes) and reads that band back for the main
// device to put together.

#include "frame_work.hpp"
#include "shard_tile_draws.hpp"

#include <basic_render/multi_view/types.hpp>

#include <render_platform/render/render_assets.hpp>

#include <render_platform/app/assets.hpp>
#include <render_platform/app/world.hpp>

#include <render_platform/gpu/binding.hpp>
#include <render_platform/gpu/context.hpp>
#include <render_platform/gpu/frame.hpp>
#include <render_platform/gpu/pipeline.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

namespace basic_render::detail {

class ShardRenderer {
public:
    /// `band` of `bands` of every batched view; a main shard (`direct`) owns
    /// no band of its own when `bands` > 1.
    ShardRenderer(std::shared_ptr<render_platform::gpu::GpuContext> context, bool direct, std::uint32_t band, std::uint32_t bands);

    /// Main thread: uploads the meshes and records, builds the pipelines and
    /// images the frame needs. `store` is the main device's copy of the
    /// stores (the direct shard draws into its images).
    void prepare(render_platform::app::World& world, const FrameWork& work, render_platform::render::RenderAssets& store);
    /// Records, submits and waits for the frame; on the shard's own thread.
    void draw(const FrameWork& work);

    /// The band this shard drew of view `index`, its colour, linear-depth
    /// and (in depth mode, for the post-resolve) device-depth rows as read
    /// back (empty when not drawn here).
    struct BandBytes {
        Band band;
        std::span<const std::byte> color;
        std::span<const std::byte> linear_depth;
        std::span<const std::byte> device_depth;
    };
    BandBytes band_bytes(std::size_t index) const;
    /// The override depth texture of a view drawn here this frame.
    const render_platform::gpu::Image* override_depth(render_platform::app::Entity camera) const;

    const std::shared_ptr<render_platform::gpu::GpuContext>& context() const noexcept { return context_; }

private:
    struct ViewState {
        render_platform::gpu::Image depth;
        render_platform::gpu::Image color;
        render_platform::gpu::Image linear_depth;
        render_platform::gpu::Buffer color_readback;
        render_platform::gpu::Buffer depth_readback;
        render_platform::gpu::Buffer device_depth_readback;
        bool used = false;
    };
    struct ViewPlan {
        bool drawn = false;
        Band band;
        ViewState* state = nullptr;
        const render_platform::gpu::Image* color = nullptr;
        const render_platform::gpu::Image* linear_depth = nullptr;
        bool reads_device_depth = false;
        std::size_t first_mesh = 0;
    };
    struct PipelineKey {
        overrides::OverrideMaterialPipelineKey key;
        render_platform::gpu::Format format;
        bool operator<(const PipelineKey& other) const;
    };

    render_platform::gpu::PipelineId pipeline(const overrides::OverrideMaterialPipelineKey& key, render_platform::gpu::Format format);
    render_platform::gpu::Image& image(render_platform::gpu::Image& slot, const char* label, std::uint32_t width, std::uint32_t height,
                                       render_platform::gpu::Format format, render_platform::gpu::ImageUsage usage);
    void upload(render_platform::gpu::Buffer& buffer, std::span<const std::byte> bytes, render_platform::gpu::BufferUsage usage,
                const char* label);
    /// The depth image of a view drawn here, and its colour and linear-depth
    /// targets: the store's on the direct shard, else its own with the band's
    /// read-back buffers.
    void make_images(const ViewWork& view, ViewPlan& plan, render_platform::render::RenderAssets& store,
                     const render_platform::app::Assets<render_platform::render::Image>& images);
    /// One view's commands, in stages.
    void record_view(render_platform::gpu::CommandRecorder& commands, const FrameWork& work, std::size_t index, const ViewPlan& plan);
    void clear_band(render_platform::gpu::CommandRecorder& commands, const ViewWork& view, const Band& band, bool color, bool depth) const;
    /// The view's pass: its meshes in the band's tiles, then the tile draws.
    void record_draws(render_platform::gpu::CommandRecorder& commands, const FrameWork& work, std::size_t index, const ViewPlan& plan);
    /// The items of tiles `from` .. `to` - 1, mesh by mesh.
    void record_meshes(render_platform::gpu::CommandRecorder& commands, const FrameWork& work, const ViewWork& view, const ViewPlan& plan,
                       std::uint32_t from, std::uint32_t to);
    /// The linear depth target written from the view's device depth.
    void record_depth_conversion(render_platform::gpu::CommandRecorder& commands, const ViewWork& view, const ViewPlan& plan);
    /// A band shard's rows copied to its read-back buffers.
    void record_band_readback(render_platform::gpu::CommandRecorder& commands, const ViewPlan& plan);

    std::shared_ptr<render_platform::gpu::GpuContext> context_;
    bool direct_;
    std::uint32_t band_, bands_;
    // The direct shard uses the store's copy; the others keep their own.
    std::unique_ptr<render_platform::render::RenderAssets> own_assets_;
    render_platform::render::RenderAssets* assets_ = nullptr;

    render_platform::gpu::BindGroupLayout view_layout_, draw_layout_, empty_layout_, segmentation_layout_;
    render_platform::gpu::BindGroupLayout batch_view_layout_, batch_mesh_layout_, depth_texture_layout_;
    render_platform::gpu::Sampler sampler_;
    std::map<PipelineKey, render_platform::gpu::PipelineId> pipelines_;
    render_platform::gpu::PipelineId conversion_ = 0;

    render_platform::gpu::Buffer gpu_view_buffer_, draw_buffer_, batch_view_buffer_, batch_mesh_buffer_, segmentation_buffer_;
    VkDescriptorSet view_set_ = VK_NULL_HANDLE, draw_set_ = VK_NULL_HANDLE, empty_set_ = VK_NULL_HANDLE;
    VkDescriptorSet segmentation_set_ = VK_NULL_HANDLE, batch_view_set_ = VK_NULL_HANDLE, batch_mesh_set_ = VK_NULL_HANDLE;

    std::unordered_map<std::uint64_t, ViewState> states_;
    std::vector<ViewPlan> plans_;
    std::vector<const render_platform::render::GpuMesh*> meshes_;  // per item of every view, in order
    ShardTileDraws tile_draws_;
};

}  // namespace basic_render::detail
