/*
 * Checks how batch outputs become export requests, first as a plain function on hand-made outputs
 * and then through the observer inside an application. In the second case the outputs are inserted
 * as a resource, an event is triggered, the queued command is flushed and one update makes the
 * export data available.
 */
#include "render_utils_fixture.hpp"

#include <batch_render/event.hpp>
#include <batch_render/types.hpp>

#include <gpu_ext/extension/export_data.hpp>

namespace render_toolkit::render_utils {
namespace {

namespace app = render_platform::app;
using batch_render::event::BatchWorldEvent;
using batch_render::types::BatchRenderImage;
using batch_render::types::BatchRenderMode;
using batch_render::types::BatchRenderOutputs;
using gpu_ext::extension::DataShape;
using gpu_ext::extension::ElementType;
using gpu_ext::extension::ExportBufferDesc;

// Sizes are those of one tile; outputs_of multiplies them up to the texture size.
struct Output {
    BatchRenderMode mode;
    std::uint32_t tile_width, tile_height;
};

// All images share one grid: a 640 x 480 record with two tiles per side gives a 1280 x 960
// texture.
BatchRenderOutputs outputs_of(std::uint32_t worlds, const std::vector<Output>& records, std::uint32_t tiles_per_side) {
    BatchRenderOutputs outputs;
    outputs.world_count = worlds;
    for (const Output& record : records) {
        BatchRenderImage image;
        image.mode = record.mode;
        image.tiles_per_side = tiles_per_side;
        image.width = record.tile_width * tiles_per_side;
        image.height = record.tile_height * tiles_per_side;
        outputs.images.push_back(image);
    }
    return outputs;
}

// Bytes are texture pixels times channels times four, while the shape fields stay per tile. The
// square RgbDepth output gives 960 * 960 * 4 * 4 = 14745600 bytes with a 480 x 480 tile.
// Segmentation matches the depth output in size and differs only in its u32 element.
TEST(ExportRequests, OneRequestPerOutputSizedByItsTileAndChannels) {
    const BatchRenderOutputs outputs = outputs_of(4,
                                                  {{BatchRenderMode::Rgb, 640, 480},
                                                   {BatchRenderMode::RgbDepth, 480, 480},
                                                   {BatchRenderMode::Rgba, 480, 640},
                                                   {BatchRenderMode::LinearUnnormalizedDepth, 640, 480},
                                                   {BatchRenderMode::Segmentation, 640, 480}},
                                                  2);
    const std::uint64_t wide = 1280ull * 960, square = 960ull * 960;
    const std::vector<ExportBufferDesc> expected = {
        {wide * 3 * 4, 4, 640, 480, 3, ElementType::f32}, {square * 4 * 4, 4, 480, 480, 4, ElementType::f32},
        {wide * 4 * 4, 4, 480, 640, 4, ElementType::f32}, {wide * 1 * 4, 4, 640, 480, 1, ElementType::f32},
        {wide * 1 * 4, 4, 640, 480, 1, ElementType::u32},
    };
    EXPECT_EQ(export_requests(outputs), expected);
}

class ExportRequestTest : public testing::RenderUtilsTest {};

TEST_F(ExportRequestTest, ABatchWorldBuildIsExportedOnceWithItsOutputs) {
    start(true);
    app.finish();
    world().insert_resource(outputs_of(5, {{BatchRenderMode::Segmentation, 8, 6}, {BatchRenderMode::RgbDepth, 8, 8}}, 3));
    // An event of another kind must build nothing, even though the outputs are already present.
    world().trigger(BatchWorldEvent{1, 2});
    world().flush();
    EXPECT_EQ(world().get_resource<gpu_ext::extension::ExportDescriptor>(), nullptr);

    world().trigger(BatchWorldEvent{0, 2});
    // The observer only queues the build command, so it takes effect at this flush.
    world().flush();
    app.update();
    const auto buffers = world().resource<gpu_ext::extension::ExportData>().get_all_buffers();
    ASSERT_EQ(buffers.size(), 2u);
    // The extents run batch, height, width, channels, so a tile 8 wide and 6 high appears as 6, 8.
    EXPECT_EQ(buffers[0].shape, (DataShape{DataShape::Layout::Nhwc, {5, 6, 8, 1}}));
    EXPECT_EQ(buffers[0].element, ElementType::u32);
    // Five worlds sit in a 3 x 3 grid, so the size counts nine tiles: 24 * 18 * 4 = 1728 bytes.
    EXPECT_EQ(buffers[0].size, 24u * 18 * 1 * 4);
    EXPECT_EQ(buffers[1].shape, (DataShape{DataShape::Layout::Nhwc, {5, 8, 8, 4}}));
    EXPECT_EQ(buffers[1].element, ElementType::f32);
    EXPECT_GE(buffers[1].handle->raw_handle(), 0);
}

}  // namespace
}  // namespace render_toolkit::render_utils
