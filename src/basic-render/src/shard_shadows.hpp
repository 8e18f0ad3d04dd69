#pragma once

// One device's shadow maps of the override pass. Each lit view drawn here
// keeps one array of maps (its lights' cascades) reused by every tile: a
// tile's maps are drawn just before the tile's colour, so the memory is
// bounded by the views and lights, never by the number of worlds.

#include "frame_work.hpp"

#include <render_platform/render/render_assets.hpp>

#include <render_platform/gpu/binding.hpp>
#include <render_platform/gpu/context.hpp>
#include <render_platform/gpu/frame.hpp>
#include <render_platform/gpu/pipeline.hpp>

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

namespace basic_render::detail {

/// The sets and meshes a tile's casters are drawn with.
struct CasterBindings {
    VkDescriptorSet view_set;
    std::uint32_t view_offset;
    VkDescriptorSet draw_set;
    VkDescriptorSet mesh_set;
    /// By item of the view.
    std::span<const render_platform::render::GpuMesh* const> meshes;
};

class ShardShadows {
public:
    /// The layouts of the shard's sets 0 (the view), 1 (draw records) and 5 (mesh records).
    ShardShadows(std::shared_ptr<render_platform::gpu::GpuContext> context, render_platform::gpu::BindGroupLayout view_layout,
                 render_platform::gpu::BindGroupLayout draw_layout, render_platform::gpu::BindGroupLayout empty_layout,
                 render_platform::gpu::BindGroupLayout mesh_layout);

    /// Set 0 of a shadowed view's lit pipelines: the view record and, at
    /// the lookup's bindings, the tile's shadow record and the maps.
    const render_platform::gpu::BindGroupLayout& lit_view_layout() const noexcept { return lit_view_layout_; }

    /// Main thread, for each frame: the views drawn here, then their uniforms and sets.
    void begin_frame(const FrameWork& work);
    /// The maps and caster pipelines of view `view` when it is shadowed.
    void add_view(const FrameWork& work, std::size_t view);
    void finish(const FrameWork& work, const render_platform::gpu::Buffer& gpu_views);
    bool shadowed(std::size_t view) const noexcept { return view < view_maps_.size() && view_maps_[view] != nullptr; }
    /// Set 0 of view `view`'s lit pipelines; its dynamic offsets are the view record's and `tile_offset(view, tile)`.
    VkDescriptorSet lit_view_set(std::size_t view) const noexcept { return sets_[view]; }
    std::uint32_t tile_offset(const FrameWork& work, std::size_t view, std::uint32_t tile) const;

    /// Draws the maps of tile `tile` of view `view`, outside any rendering.
    void record_tile(render_platform::gpu::CommandRecorder& commands, const FrameWork& work, std::size_t view, std::uint32_t tile,
                     const CasterBindings& bindings);

private:
    struct Maps {
        render_platform::gpu::Image image;
        std::vector<render_platform::gpu::ImageView> layers;
        bool used = false;
    };

    render_platform::gpu::PipelineId caster_pipeline(bool mask, bool tangents);

    std::shared_ptr<render_platform::gpu::GpuContext> context_;
    render_platform::gpu::BindGroupLayout view_layout_, draw_layout_, empty_layout_, mesh_layout_, mask_layout_, lit_view_layout_;
    render_platform::gpu::Sampler compare_sampler_, texture_sampler_;
    render_platform::gpu::Image white_;
    VkDescriptorSet white_set_ = VK_NULL_HANDLE;
    std::unordered_map<int, render_platform::gpu::PipelineId> pipelines_;
    std::unordered_map<std::uint64_t, Maps> maps_;
    render_platform::gpu::Buffer uniform_buffer_;
    /// By view: its maps (null when not shadowed here) and lit set 0.
    std::vector<Maps*> view_maps_;
    std::vector<VkDescriptorSet> sets_;
};

}  // namespace basic_render::detail
