#pragma once

// The override pass of a frame (a resource of the plug-in): gathers the
// overridden views from the world, has the shards draw them, and puts the
// bands of the batched views together in the store's images.

#include "frame_work.hpp"
#include "shard_renderer.hpp"
#include "shard_workers.hpp"

#include <basic_render/multi_view/camera.hpp>
#include <basic_render/overrides/mode.hpp>
#include <basic_render/overrides/specialization.hpp>
#include <basic_render/world_major.hpp>

#include <render_platform/render/camera.hpp>
#include <render_platform/render/material.hpp>
#include <render_platform/render/mesh.hpp>

#include <render_platform/render/render_assets.hpp>

#include <render_platform/app/assets.hpp>
#include <render_platform/app/render_layers.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/world.hpp>

#include <render_platform/gpu/context.hpp>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace basic_render::detail {

class BatchRenderer {
public:
    /// `shards` devices of `options` share the batched views when there is
    /// more than one (opened with the first batched view; when they cannot
    /// be opened, `main` draws alone); otherwise `main` draws them.
    BatchRenderer(std::shared_ptr<render_platform::gpu::GpuContext> main, std::uint32_t shards,
                  const render_platform::gpu::ContextOptions& options);

    void render(render_platform::app::World& world, render_platform::render::RenderAssets& store);

    /// The override depth texture of a view the main device drew this frame.
    /// The override depth texture of a view drawn this frame (for a sharded
    /// view in depth mode, its bands put together on the main device).
    const render_platform::gpu::Image* override_depth(render_platform::app::Entity camera) const;
    std::vector<std::shared_ptr<render_platform::gpu::GpuContext>> shard_contexts() const;

private:
    void open_shards();
    /// The frame's work, in stages: the shared records, then each overridden view.
    void gather(render_platform::app::World& world);
    void gather_segmentation_tags(render_platform::app::World& world);
    void gather_batched_records(render_platform::app::World& world);
    /// The view's target images, or false (logged) when they cannot serve it.
    bool take_targets(ViewWork& view, const overrides::types::OverridePass& pass,
                      const render_platform::app::Assets<render_platform::render::Image>& images);
    void write_view_records(ViewWork& view, const multi_view::camera::ExtractedBatchCamera* extracted,
                            const render_platform::app::GlobalTransform& transform, const render_platform::render::Projection& projection);
    void write_tile_lights(ViewWork& view, const multi_view::camera::ExtractedBatchCamera* extracted,
                           const multi_view::camera::BatchedCamera* batched_camera, const Eigen::Vector3f& camera_position,
                           const render_platform::render::Exposure* exposure);
    void gather_items(render_platform::app::World& world, ViewWork& view, const render_platform::app::Assets<render_platform::render::Mesh>& meshes,
                      const render_platform::app::Assets<render_platform::render::StandardMaterial>& materials,
                      overrides::SpecializedOverridePipelineCache& cache, const render_platform::app::RenderLayers& camera_layers);
    void compose(render_platform::app::World& world, render_platform::render::RenderAssets& store);
    /// Which published world-major buffers the band shards can fill from the views drawn this frame.
    void match_world_major(render_platform::app::World& world, render_platform::render::RenderAssets& store);
    /// Marks the buffers whose every row a shard wrote.
    void mark_world_major(render_platform::app::World& world);
    /// Logs once per camera and reason that it is not drawn.
    void refuse(render_platform::app::Entity camera, const std::string& reason);

    std::shared_ptr<render_platform::gpu::GpuContext> main_context_;
    std::uint32_t shard_count_;
    render_platform::gpu::ContextOptions shard_options_;
    FrameWork work_;
    /// The last lights' view record written.
    render_platform::render::GpuView previous_light_view_{};
    ShardRenderer main_;
    std::vector<std::unique_ptr<ShardRenderer>> shards_;
    std::unique_ptr<ShardWorkers> workers_;
    std::unordered_map<std::uint64_t, render_platform::gpu::Buffer> composites_;
    struct CompositeCopy {
        render_platform::gpu::Buffer buffer;
        const render_platform::gpu::Image* image;
    };
    std::vector<CompositeCopy> copies_;
    struct WorldMajorMatch {
        std::size_t view;
        const world_major::WorldMajorWrite* write;
    };
    std::vector<WorldMajorMatch> world_major_;
    std::unordered_map<std::uint64_t, render_platform::gpu::Image> composed_depths_;
    std::unordered_set<std::string> refused_;

    // Scratch of `gather`, kept for its capacity.
    std::vector<std::uint32_t> tags_;
    // Sorted by entity, searched by halves: no node is allocated per frame.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> tag_offsets_;
    std::vector<std::pair<std::uint64_t, std::pair<std::uint32_t, std::uint32_t>>> batched_records_;
};

}  // namespace basic_render::detail
