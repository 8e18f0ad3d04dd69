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

BatchRenderOutputs outputs_of(std::uint32_t worlds, std::vector<std::pair<BatchRenderMode, std::uint32_t>> modes_and_tiles,
                              std::uint32_t tiles_per_side) {
    BatchRenderOutputs outputs;
    outputs.world_count = worlds;
    for (const auto& [mode, tile] : modes_and_tiles) {
        BatchRenderImage image;
        image.mode = mode;
        image.tiles_per_side = tiles_per_side;
        image.width = image.height = tile * tiles_per_side;
        outputs.images.push_back(image);
    }
    return outputs;
}

TEST(ExportRequests, OneRequestPerOutputSizedByItsTileAndChannels) {
    const BatchRenderOutputs outputs = outputs_of(4,
                                                  {{BatchRenderMode::Rgb, 480},
                                                   {BatchRenderMode::RgbDepth, 480},
                                                   {BatchRenderMode::Rgba, 480},
                                                   {BatchRenderMode::LinearUnnormalizedDepth, 480},
                                                   {BatchRenderMode::Segmentation, 480}},
                                                  2);
    const std::uint64_t pixels = 960ull * 960;
    const std::vector<ExportBufferDesc> expected = {
        {pixels * 3 * 4, 4, 480, 480, 3, ElementType::f32}, {pixels * 4 * 4, 4, 480, 480, 4, ElementType::f32},
        {pixels * 4 * 4, 4, 480, 480, 4, ElementType::f32}, {pixels * 1 * 4, 4, 480, 480, 1, ElementType::f32},
        {pixels * 1 * 4, 4, 480, 480, 1, ElementType::u32},
    };
    EXPECT_EQ(export_requests(outputs), expected);
}

class ExportRequestTest : public testing::RenderUtilsTest {};

TEST_F(ExportRequestTest, ABatchWorldBuildIsExportedOnceWithItsOutputs) {
    start(true);
    app.finish();
    world().insert_resource(outputs_of(5, {{BatchRenderMode::Segmentation, 8}, {BatchRenderMode::RgbDepth, 8}}, 3));
    world().trigger(BatchWorldEvent{1, 2});
    world().flush();
    EXPECT_EQ(world().get_resource<gpu_ext::extension::ExportDescriptor>(), nullptr);

    world().trigger(BatchWorldEvent{0, 2});
    world().flush();
    app.update();
    const auto buffers = world().resource<gpu_ext::extension::ExportData>().get_all_buffers();
    ASSERT_EQ(buffers.size(), 2u);
    EXPECT_EQ(buffers[0].shape, (DataShape{DataShape::Layout::Nhwc, {5, 8, 8, 1}}));
    EXPECT_EQ(buffers[0].element, ElementType::u32);
    EXPECT_EQ(buffers[0].size, 24u * 24 * 1 * 4);
    EXPECT_EQ(buffers[1].shape, (DataShape{DataShape::Layout::Nhwc, {5, 8, 8, 4}}));
    EXPECT_EQ(buffers[1].element, ElementType::f32);
    EXPECT_GE(buffers[1].handle->raw_handle(), 0);
}

}  // namespace
}  // namespace render_toolkit::render_utils
