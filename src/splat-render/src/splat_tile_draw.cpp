/*
 * Turns a tile of a batch camera into a `SplatView` and has `SplatViews` sort and draw it under
 * the pair of camera and world, so that two worlds of one camera keep separate sorts. `record` has
 * to use the pair `prepare_tile` used.
 */
#include "splat_tile_draw.hpp"

#include <algorithm>

namespace splat_render::detail {

void SplatTileDraw::prepare_tile(const basic_render::TileDrawTarget& target) {
    seen_.clear();
    for (const SplatViews::Cloud& cloud : views_.clouds()) {
        if (basic_render::tile_sees(*target.layers, target.world, *cloud.layers)) seen_.push_back(&cloud);
    }
    SplatView view;
    view.view_from_world = target.view_from_world;
    view.clip_from_view = target.clip_from_view;
    view.size = Eigen::Vector2f(static_cast<float>(std::max(target.width, 1u)), static_cast<float>(std::max(target.height, 1u)));
    view.eye = target.world_position;
    // An orthographic projection keeps w at 1.
    view.orthographic = target.clip_from_view(3, 3) == 1.0f && target.clip_from_view(3, 2) == 0.0f;
    // Row 2 of the view rotation is the view's z axis in world space, and the view looks along its
    // negative: an identity view gives (0, 0, -1).
    view.forward = -target.view_from_world.topLeftCorner<3, 3>().row(2).transpose();
    views_.prepare({target.camera.to_bits(), target.world}, view, seen_, false, target.format, target.view_layout);
}

void SplatTileDraw::record(rgpu::CommandRecorder& commands, const basic_render::TileDrawTarget& target) {
    views_.record(commands, {target.camera.to_bits(), target.world}, target.format, target.view_set, target.view_offset);
}

}  // namespace splat_render::detail
