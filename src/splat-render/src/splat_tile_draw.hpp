#pragma once

// The splats' share of the batch road: in each colour tile of a batch
// camera, the clouds of the tile's world on the groups the camera shows.

#include "splat_views.hpp"

#include <basic_render/tile_draws.hpp>

#include <memory>
#include <vector>

namespace splat_render::detail {

class SplatTileDraw final : public basic_render::TileDraw {
public:
    explicit SplatTileDraw(std::shared_ptr<rgpu::GpuContext> context) : views_(std::move(context)) {}

    void prepare(app::World& world) override { views_.gather(world); }
    void prepare_tile(const basic_render::TileDrawTarget& target) override;
    void record(rgpu::CommandRecorder& commands, const basic_render::TileDrawTarget& target) override;

private:
    SplatViews views_;
    std::vector<const SplatViews::Cloud*> seen_;
};

}  // namespace splat_render::detail
