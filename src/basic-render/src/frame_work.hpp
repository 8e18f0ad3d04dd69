#pragma once

// What one frame of the override pass draws, gathered from the world on the
// main thread and read by every shard: the overridden views with their
// tiles and meshes, and the records their draws select by offset. Offsets
// are the same on every device (all shards run one driver).

#include <basic_render/multi_view/camera.hpp>
#include <basic_render/overrides/mode.hpp>
#include <basic_render/overrides/phase.hpp>
#include <basic_render/overrides/specialization.hpp>
#include <basic_render/render/segmentation.hpp>

#include <render_platform/render/image.hpp>
#include <render_platform/render/mesh.hpp>
#include <render_platform/render/pbr_records.hpp>

#include <render_platform/app/asset_id.hpp>
#include <render_platform/app/entity.hpp>

#include <render_platform/gpu/binding.hpp>
#include <render_platform/gpu/format.hpp>

#include <Eigen/Core>

#include <cstdint>
#include <optional>
#include <vector>

namespace basic_render::detail {

using ItemWork = overrides::phase::Opaque3dOverridePass;

struct ViewWork {
    render_platform::app::Entity camera;
    overrides::CameraRenderMode mode = overrides::CameraRenderMode::Rgb;
    bool batched = false;
    std::uint32_t width = 0, height = 0;
    /// The store's images, and their GPU formats.
    std::optional<render_platform::app::AssetId<render_platform::render::Image>> target;
    std::optional<render_platform::app::AssetId<render_platform::render::Image>> depth_target;
    render_platform::gpu::Format target_format = render_platform::gpu::Format::rgba8_unorm;
    std::vector<multi_view::camera::TileOrigin> tiles;
    std::pair<std::uint32_t, std::uint32_t> tile_size{0, 0};
    std::uint32_t columns = 1, rows = 1;
    /// Views drawn: tiles 0 .. count - 1.
    std::uint32_t count = 0;
    std::uint32_t first_view_record = 0;
    /// The lights' view record of each tile, or one for every tile.
    std::vector<std::uint32_t> gpu_view_offsets;
    /// P[2][2], P[2][3], P[3][2], P[3][3] of the projection, for the depth conversion.
    Eigen::Vector4f projection_rows = Eigen::Vector4f::Zero();
    std::vector<ItemWork> items;

    std::uint32_t gpu_view_offset(std::uint32_t tile) const noexcept {
        return gpu_view_offsets[gpu_view_offsets.size() == 1 ? 0 : tile];
    }
    bool draws_color() const noexcept { return mode != overrides::CameraRenderMode::Depth; }
    bool converts_depth() const noexcept {
        return mode == overrides::CameraRenderMode::Depth || mode == overrides::CameraRenderMode::RgbDepth;
    }
};

/// The std140 records of batch_render.glsl.
struct BatchViewRecord {
    float clip_from_world[16];
    float world_position[4];
};
struct BatchMeshRecord {
    float world_from_local[16];
    float normal_from_local[16];
};

struct FrameWork {
    explicit FrameWork(std::uint64_t alignment)
        : gpu_views(sizeof(render_platform::render::GpuView), alignment),
          batch_views(sizeof(BatchViewRecord), alignment),
          batch_meshes(sizeof(BatchMeshRecord), alignment),
          alignment(alignment) {}

    void clear() {
        // The views go to the spares with their lists' capacity, so a steady
        // frame allocates nothing.
        for (ViewWork& view : views) spare_views.push_back(std::move(view));
        views.clear();
        gpu_views.clear();
        batch_views.clear();
        batch_meshes.clear();
        view_offsets.clear();
        mesh_offsets.clear();
        draw_records.clear();
        segmentation.bytes.clear();
        segmentation.offsets.clear();
    }

    /// A new view at the end of `views`, its lists empty.
    ViewWork& add_view() {
        if (spare_views.empty()) return views.emplace_back();
        views.push_back(std::move(spare_views.back()));
        spare_views.pop_back();
        ViewWork& view = views.back();
        view.tiles.clear();
        view.items.clear();
        view.gpu_view_offsets.clear();
        view.target.reset();
        view.depth_target.reset();
        return view;
    }
    /// Gives the last view back.
    void drop_view() {
        spare_views.push_back(std::move(views.back()));
        views.pop_back();
    }

    std::vector<ViewWork> views;
    std::vector<ViewWork> spare_views;
    render_platform::gpu::DynamicUniformWriter gpu_views;
    render_platform::gpu::DynamicUniformWriter batch_views;
    render_platform::gpu::DynamicUniformWriter batch_meshes;
    std::vector<std::uint32_t> view_offsets;
    std::vector<std::uint32_t> mesh_offsets;
    std::vector<render_platform::render::GpuDraw> draw_records;
    render::segmentation::SegmentationSlots segmentation;
    /// The frame's visible lights, from which every view and tile takes its own.
    render_platform::render::FrameLights lights;
    std::uint64_t alignment;
};

/// The rows of tiles a shard draws, and the pixel rows they cover: the first
/// band starts at row 0 of the image and the last ends at its bottom, so the
/// bands cover every row.
struct Band {
    std::uint32_t first_tile_row = 0, end_tile_row = 0;
    std::uint32_t first_pixel_row = 0, end_pixel_row = 0;
};

/// Band `shard` of `shards` of a view.
Band band_of(const ViewWork& view, std::uint32_t shard, std::uint32_t shards) noexcept;

}  // namespace basic_render::detail
