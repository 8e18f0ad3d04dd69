/*
 * Tests whether a camera sees an entity in one world; were the stride 4, group 1 of world 2 would
 * be layer 9.
 */
#include <basic_render/tile_draws.hpp>

namespace basic_render {

bool tile_sees(const render_platform::app::RenderLayers& camera, std::size_t world, const render_platform::app::RenderLayers& entity) noexcept {
    for (std::size_t group = 0; group < kWorldLayerStride; ++group) {
        if (camera.contains(group) && entity.contains(kWorldLayerStride * world + group)) return true;
    }
    return false;
}

}  // namespace basic_render
