/*
 * Collects, for one frame, the tiles of batched colour views whose rows lie in this device's band,
 * and draws into them while each view's pass is recorded. `begin` must run first, since it empties
 * the tile list and prepares the draws. `add_view` then appends tiles and prepares every draw for
 * each of them, and `record` picks out one view's tiles by the index they were added under.
 */
#include "shard_tile_draws.hpp"

#include <basic_render/multi_view/camera.hpp>

#include <render_platform/app/render_layers.hpp>

#include <algorithm>

namespace basic_render::detail {
namespace app = render_platform::app;
namespace gpu = render_platform::gpu;
using overrides::CameraRenderMode;

void ShardTileDraws::begin(app::World& world) {
    tiles_.clear();
    if (const auto* made = world.get_resource<TileDraws>()) {
        // Draw i belongs to maker i, so only makers added since the last call are run: with two
        // draws and three makers, just `makers[2]` is called. This relies on makers keeping their
        // positions.
        for (std::size_t i = draws_.size(); i < made->makers.size(); ++i) draws_.push_back(made->makers[i](context_));
    }
    for (const auto& draw : draws_) draw->prepare(world);
}

void ShardTileDraws::add_view(const app::World& world, std::size_t index, const ViewWork& view, const Band& band,
                              const gpu::BindGroupLayout& view_layout) {
    if (draws_.empty() || !view.batched || (view.mode != CameraRenderMode::Rgb && view.mode != CameraRenderMode::RgbDepth)) return;
    const auto* batched = world.get<multi_view::camera::BatchedCamera>(view.camera);
    const auto* extracted = world.get<multi_view::camera::ExtractedBatchCamera>(view.camera);
    if (batched == nullptr || extracted == nullptr) return;
    const app::RenderLayers& layers = app::layers_or_default(world.get<app::RenderLayers>(view.camera));
    // The last row of the grid may be partly filled: with 10 tiles in 4 columns, a band of rows 1
    // to 3 covers tiles 4 to 9, as 3 * 4 = 12 is cut to 10.
    const std::size_t end = std::min<std::size_t>({view.count, std::size_t{band.end_tile_row} * view.columns, batched->view_from_worlds.size()});
    for (std::size_t i = std::size_t{band.first_tile_row} * view.columns; i < end; ++i) {
        // A world without a copy of the camera has an empty view and shows nothing.
        if (batched->view_from_worlds[i].isZero(0.0f)) continue;
        Tile& tile = tiles_.emplace_back();
        tile.view = index;
        tile.x = view.tiles[i].first;
        tile.y = view.tiles[i].second;
        TileDrawTarget& target = tile.target;
        target.camera = view.camera;
        target.world = i;
        // The address is kept, not a copy, so the layers must stay in place until `record` has
        // run.
        target.layers = &layers;
        target.view_from_world = batched->view_from_worlds[i];
        target.clip_from_view = extracted->clip_from_view;
        target.world_position = extracted->world_positions[i];
        target.width = view.tile_size.first;
        target.height = view.tile_size.second;
        target.format = view.target_format;
        target.view_layout = view_layout;
        target.view_offset = view.gpu_view_offset(static_cast<std::uint32_t>(i));
        for (const auto& draw : draws_) draw->prepare_tile(target);
    }
}

void ShardTileDraws::record(gpu::CommandRecorder& commands, std::size_t index, const ViewWork& view, VkDescriptorSet view_set) {
    // Without a view set nothing is recorded for this view.
    if (view_set == VK_NULL_HANDLE) return;
    for (Tile& tile : tiles_) {
        if (tile.view != index) continue;
        commands.set_viewport(static_cast<float>(tile.x), static_cast<float>(tile.y), static_cast<float>(view.tile_size.first),
                              static_cast<float>(view.tile_size.second));
        // The scissor equals the viewport so that no fragment lands in a neighbouring tile of the
        // shared image.
        commands.set_scissor(static_cast<std::int32_t>(tile.x), static_cast<std::int32_t>(tile.y), view.tile_size.first, view.tile_size.second);
        // The set is handed over only at recording, so it is filled in here and not in `add_view`.
        tile.target.view_set = view_set;
        for (const auto& draw : draws_) draw->record(commands, tile.target);
    }
}

}  // namespace basic_render::detail
