#pragma once

// One device's share of the tile draws: its own draw per maker, and the
// tiles of the batched colour views it draws this frame.

#include "frame_work.hpp"

#include <basic_render/tile_draws.hpp>

#include <render_platform/app/world.hpp>

#include <render_platform/gpu/binding.hpp>
#include <render_platform/gpu/context.hpp>
#include <render_platform/gpu/frame.hpp>

#include <cstddef>
#include <memory>
#include <vector>

namespace basic_render::detail {

class ShardTileDraws {
public:
    explicit ShardTileDraws(std::shared_ptr<render_platform::gpu::GpuContext> context) : context_(std::move(context)) {}

    /// Main thread, once per frame: makes the draws of new makers and has
    /// every draw gather its frame.
    void begin(render_platform::app::World& world);
    /// Main thread: the tiles of `band` of view `index`, when it is a
    /// batched colour view.
    void add_view(const render_platform::app::World& world, std::size_t index, const ViewWork& view, const Band& band,
                  const render_platform::gpu::BindGroupLayout& view_layout);
    /// Inside the pass of view `index`, after its meshes: every draw in each of its tiles.
    void record(render_platform::gpu::CommandRecorder& commands, std::size_t index, const ViewWork& view, VkDescriptorSet view_set);

private:
    struct Tile {
        std::size_t view = 0;
        std::uint32_t x = 0, y = 0;
        TileDrawTarget target;
    };

    std::shared_ptr<render_platform::gpu::GpuContext> context_;
    std::vector<std::unique_ptr<TileDraw>> draws_;
    std::vector<Tile> tiles_;
};

}  // namespace basic_render::detail
