// The exported buffers of a real launch: the batch renderer's outputs of
// the launched worlds reach the client once, after the launch.

#include "client_fixture.hpp"
#include "rendered_fixture.hpp"

#include <batch_render/types.hpp>

namespace vorrik_render::testing {
namespace {

using gpu_ext::extension::ExportBuffer;

/// Batch rendering on, and the export as given.
options::AppOptions batch_options(bool export_buffers) {
    options::AppOptions options = headless_options();
    options.app_switches[2] = true;
    options.export_buffers = export_buffers;
    return options;
}

TEST(ExportBuffers, ALaunchWithTheExportOnHandsOverItsWorldsDepthBuffer) {
    auto app = real_service(batch_options(true));
    app.launch(three_sphere_launch({0.1F, 0.2F, 0.3F}, 2, true));
    app.load_export_buffers();
    const auto first = app.read_export_buffers(0);
    ASSERT_TRUE(std::holds_alternative<ExportBuffer>(first)) << std::get<std::string>(first);
    const ExportBuffer& depth = std::get<ExportBuffer>(first);
    // Two worlds of one depth channel, 4 bytes a value.
    EXPECT_EQ(depth.shape.layout, gpu_ext::extension::DataShape::Layout::Nhwc);
    EXPECT_EQ(depth.shape.extents, (std::array<std::uint32_t, 4>{2, kDepthSize, kDepthSize, 1}));
    EXPECT_EQ(depth.element, gpu_ext::extension::ElementType::f32);
    EXPECT_EQ(depth.size, 4U * kDepthSize * kDepthSize * 4) << "the bytes of the batch image, two tiles a side";
    ASSERT_NE(depth.handle, nullptr);
    EXPECT_GE(depth.handle->raw_handle(), 0) << "a descriptor of the device's memory";
    EXPECT_EQ(std::get<std::string>(app.read_export_buffers(1)), "Could not read export buffer with index :1");
}

TEST(ExportBuffers, ALaunchWithTheExportOffHasNoBufferToRead) {
    auto app = real_service(batch_options(false));
    app.launch(three_sphere_launch({0.1F, 0.2F, 0.3F}, 2, true));
    // The first batch frame opens the renderer's shard devices; past it the
    // worlds are drawn and had their chance to export.
    EXPECT_TRUE(probe<bool>(app, [](render_platform::app::World& world) {
        return world.contains_resource<batch_render::types::BatchRenderOutputs>();
    }));
    app.load_export_buffers();
    EXPECT_EQ(std::get<std::string>(app.read_export_buffers(0)), "Could not read export buffer with index :0");
}

}  // namespace
}  // namespace vorrik_render::testing
