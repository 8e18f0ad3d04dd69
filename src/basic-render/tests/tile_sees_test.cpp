// Which entities a batch camera's tile shows: the camera's layers below the
// stride name groups, and tile w shows those groups in world w's bank only.

#include <basic_render/tile_draws.hpp>

#include <gtest/gtest.h>

namespace basic_render {
namespace {

using render_platform::app::RenderLayers;

TEST(TileSees, TheTilesWorldBankOnTheCamerasGroups) {
    struct Case {
        const char* name;
        RenderLayers camera;
        std::size_t world;
        RenderLayers entity;
        bool seen;
    };
    const std::size_t s = kWorldLayerStride;
    const Case cases[] = {
        {"world 0 group 0", RenderLayers(), 0, RenderLayers::layer(0), true},
        {"world 3 group 0", RenderLayers(), 3, RenderLayers::layer(3 * s), true},
        {"another world", RenderLayers(), 3, RenderLayers::layer(2 * s), false},
        {"a group the camera hides", RenderLayers(), 1, RenderLayers::layer(s + 1), false},
        {"a group the camera shows", RenderLayers::layer(0).with(2), 1, RenderLayers::layer(s + 2), true},
        {"the camera shows only other groups", RenderLayers::layer(1), 1, RenderLayers::layer(s), false},
        {"one of the entity's layers", RenderLayers::layer(1), 2, RenderLayers::layer(0).with(2 * s + 1), true},
        {"camera layers past the stride are no group", RenderLayers::layer(s), 0, RenderLayers::layer(0), false},
        {"an entity on no layer", RenderLayers(), 0, RenderLayers::none(), false},
    };
    for (const Case& c : cases) EXPECT_EQ(tile_sees(c.camera, c.world, c.entity), c.seen) << c.name;
}

}  // namespace
}  // namespace basic_render
