/*
 * Drives the buffer export through a whole app: a request is queued as a command and flushed into
 * the world, and the app updates that follow turn it into resources the tests look up. Errors
 * raised by commands are collected as text in the fixture, so a refused request can be compared
 * instead of ending the test. Both tests check that an app takes one request only, whether its
 * build succeeded or failed.
 */
#include "export_fixture.hpp"

#include <gpu_ext/extension/plugin.hpp>

#include <render_platform/render/render_plugin.hpp>

#include <render_platform/app/app.hpp>

namespace gpu_ext {
namespace {

namespace app = render_platform::app;
using extension::BuildExportedBufferCmd;
using extension::ElementType;
using extension::ExportBufferDesc;
using extension::ExportData;
using extension::ExportDescriptor;
using extension::GpuData;
using testing::is_open;

class ExportPluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        context = testing::export_context();
        render_platform::render::RenderPlugin render;
        render.context = context;
        app.add_plugins(std::move(render), extension::BufferExportPlugin());
        app.world().set_error_handler([this](std::string_view command, const std::exception& error) {
            command_errors.push_back(std::string(command) + ": " + error.what());
        });
    }
    void TearDown() override {
        context->poll(true);
        EXPECT_EQ(context->validation_messages(), std::vector<std::string>{});
    }
    // Flushes before returning, so the command is applied ahead of the update that the caller runs
    // next.
    void request(std::vector<ExportBufferDesc> buffers) {
        app.world().commands().queue(BuildExportedBufferCmd{std::move(buffers)});
        app.world().flush();
    }

    std::shared_ptr<render_platform::gpu::GpuContext> context;
    app::App app;
    std::vector<std::string> command_errors;
};

TEST_F(ExportPluginTest, TheFirstRequestIsExportedOnceAndALaterOneIsRefused) {
    // The leading sizes are in bytes: 4 * 4 * 3 elements of 4 bytes make 192, and 2 * 2 * 1 make
    // 16.
    const std::vector<ExportBufferDesc> first = {{4 * 4 * 3 * 4, 1, 4, 4, 3, ElementType::f32}, {2 * 2 * 1 * 4, 1, 2, 2, 1, ElementType::u32}};
    request(first);
    app.update();
    const auto* data = app.world().get_resource<ExportData>();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->buffers.size(), 2u);
    ASSERT_EQ(app.world().resource<GpuData>().buffers.size(), 2u);
    const auto fd = data->buffers[0].handle->raw_handle();
    EXPECT_TRUE(is_open(static_cast<int>(fd)));

    request({{64, 1, 4, 4, 1, ElementType::f32}});
    app.update();
    // Comparing the whole list also shows that the first request reported no error.
    EXPECT_EQ(command_errors, std::vector<std::string>{"gpu_ext::extension::BuildExportedBufferCmd: Duplicate buffer creation detected. Operation ignored"});
    EXPECT_EQ(app.world().resource<ExportDescriptor>().buffers, first);
    EXPECT_EQ(app.world().resource<ExportData>().buffers[0].handle->raw_handle(), fd);

    // A release empties the export and closes its descriptors.
    app.world().insert_resource(extension::ClearParam{});
    app.update();
    EXPECT_TRUE(app.world().resource<ExportData>().buffers.empty());
    EXPECT_EQ(app.world().get_resource<GpuData>(), nullptr);
    // The number was saved before the release, because ExportData no longer has a handle to ask.
    EXPECT_FALSE(is_open(static_cast<int>(fd)));
}

TEST_F(ExportPluginTest, AFailedBuildStaysFailedAndLaterRequestsAreRefused) {
    // No device can allocate 2^62 bytes.
    const std::vector<ExportBufferDesc> bad = {{std::uint64_t{1} << 62, 1, 1, 1, 1, ElementType::f32}};
    request(bad);
    app.update();
    // A second update gives a build that was wrongly retried the chance to show up in the checks
    // below.
    app.update();
    EXPECT_EQ(app.world().get_resource<ExportData>(), nullptr);
    EXPECT_EQ(app.world().get_resource<GpuData>(), nullptr);
    request({{64, 1, 4, 4, 1, ElementType::f32}});
    app.update();
    // The count spans both requests, so the failed build and the refusal together leave one entry.
    EXPECT_EQ(command_errors.size(), 1u);
    EXPECT_EQ(app.world().get_resource<ExportData>(), nullptr);
}

}  // namespace
}  // namespace gpu_ext
