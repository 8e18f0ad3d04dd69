/*
 * Exercises the read-out round trip with hand-made storage buffers in place of rendered ones.
 * Entries in asks become sync requests during Update, the render side copies and answers, and the
 * observer records each answer with the frame in which it came. The tests check order, timing,
 * cleanup of the request entities and the failure texts. A separate test makes the GPU wait fail
 * and expects the application to exit with an error.
 */
#include "render_utils_fixture.hpp"

#include <render_toolkit/render_utils/export_sync.hpp>

#include <batch_render/linearization.hpp>

#include <gpu_ext/extension/handle.hpp>
#include <gpu_ext/extension/plugin.hpp>

#include <render_platform/app/commands.hpp>

#include <render_platform/gpu/frame.hpp>

#include <basic_render/plugin.hpp>

#include <vorrik_log/testing/log_capture.hpp>

#include <cstring>
#include <numeric>

namespace render_toolkit::render_utils {
namespace {

namespace app = render_platform::app;
namespace gpu = render_platform::gpu;
using batch_render::linearization::BatchRenderBuffer;
using batch_render::linearization::ComputeStorageBuffer;
using export_sync::BufferIsReady;
using export_sync::PendingCleanupEntity;
using export_sync::SyncRequest;
using gpu_ext::extension::ExportBufferDesc;
using gpu_ext::extension::GpuData;

/// Stands for one read-out.
struct Request {};

// Copy of one answer together with the frame that delivered it, so that timing can be checked
// after the event is gone.
struct Delivery {
    int frame;
    app::Entity entity;
    std::uint64_t index;
    bool success;
    std::string failure;
};

/// Linearised outputs put in place by hand (values 1000 i + k in output i),
/// exported buffers of the same sizes, requests made in Update from `asks`.
class ExportSyncTest : public testing::RenderUtilsTest {
protected:
    // The storage buffers and the queued export build must be in place before the first frame.
    // That frame runs with asks empty and leaves the exported buffers ready, which the last
    // assertion confirms for the tests.
    void SetUp() override {
        start(true);
        outputs.buffers = {storage(0, 64), storage(1, 128)};
        world().insert_resource(outputs);
        // The byte sizes equal those of the storage buffers and agree with the shapes: 1 * 4 * 4 *
        // 1 * 4 = 64 and 2 * 4 * 4 * 1 * 4 = 128.
        world().commands().queue(gpu_ext::extension::BuildExportedBufferCmd{{ExportBufferDesc{64, 1, 4, 4, 1}, ExportBufferDesc{128, 2, 4, 4, 1}}});
        world().flush();
        app.add_systems(app::Update{}, app::system("test::ask", [this](app::ResMut<SyncRequest> request) {
                            for (const auto& [entity, index] : asks) request->request(entity, index);
                            asks.clear();
                        }));
        world().add_observer(app::observer("test::ready", [this](app::Trigger<BufferIsReady> ready) {
            const BufferIsReady& e = ready.event();
            // The entity is already marked for cleanup when its answer is observed, yet still
            // alive, so an observer can use it during this frame.
            EXPECT_TRUE(world().has<PendingCleanupEntity>(e.entity));
            deliveries.push_back({frame, e.entity, e.index, e.success, e.failure});
        }));
        app.finish();
        step();
        ASSERT_NE(world().get_resource<GpuData>(), nullptr);
    }

    // Fills the buffer with a run that identifies its output: output 1 with 128 bytes holds 1000
    // to 1031.
    BatchRenderBuffer storage(std::uint32_t output, std::uint64_t size) {
        const gpu::Buffer buffer = context->create_buffer({"linear", size, gpu::BufferUsage::storage});
        std::vector<std::uint32_t> values(size / 4);
        std::iota(values.begin(), values.end(), 1000u * output);
        context->write_buffer(buffer, 0, std::as_bytes(std::span(values)));
        return BatchRenderBuffer{buffer, size};
    }
    void step() {
        // Counted before the update, so answers recorded inside it carry the number of the running
        // frame.
        ++frame;
        app.update();
    }
    /// The bytes of exported buffer i, read through its mapping (lavapipe's
    /// device-local memory is host-visible).
    std::vector<std::uint32_t> exported(std::size_t i) {
        const gpu::Buffer& buffer = world().resource<GpuData>().buffers[i];
        VkMemoryRequirements requirements{};
        vkGetBufferMemoryRequirements(context->device(), buffer.handle(), &requirements);
        VkPhysicalDeviceMemoryProperties memory{};
        vkGetPhysicalDeviceMemoryProperties(context->raw().physical_device, &memory);
        const auto type = gpu_ext::extension::handle::export_memory_type(memory, requirements.memoryTypeBits);
        // An empty result means the memory cannot be mapped on this device, not that the buffer is
        // empty.
        if (!type || (memory.memoryTypes[*type].propertyFlags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) == 0) return {};
        void* mapped = nullptr;
        EXPECT_EQ(vkMapMemory(context->device(), buffer.memory(), 0, buffer.size(), 0, &mapped), VK_SUCCESS);
        std::vector<std::uint32_t> values(buffer.size() / 4);
        std::memcpy(values.data(), mapped, buffer.size());
        vkUnmapMemory(context->device(), buffer.memory());
        return values;
    }
    // Repeats the sequence written by storage, with count in values: 64 bytes correspond to 16.
    std::vector<std::uint32_t> expected(std::uint32_t output, std::size_t count) {
        std::vector<std::uint32_t> values(count);
        std::iota(values.begin(), values.end(), 1000u * output);
        return values;
    }

    ComputeStorageBuffer outputs;
    std::vector<std::pair<app::Entity, std::uint64_t>> asks;
    std::vector<Delivery> deliveries;
    int frame = 0;
};

TEST_F(ExportSyncTest, TwoRequestsOfOneFrameArriveNextFrameInOrderAndAreDespawnedAfter) {
    // Spawned in the opposite order to the requests, so that delivery in entity order would be
    // noticed.
    const app::Entity second = world().spawn(Request{});
    const app::Entity first = world().spawn(Request{});
    asks = {{first, 1}, {second, 0}};
    step();
    const int requested_in = frame;
    // The request frame itself delivers nothing, because the main world receives in PreUpdate,
    // before the render side has answered.
    EXPECT_TRUE(deliveries.empty());
    step();
    ASSERT_EQ(deliveries.size(), 2u);
    EXPECT_EQ(deliveries[0].entity, first);
    EXPECT_EQ(deliveries[0].index, 1u);
    EXPECT_EQ(deliveries[1].entity, second);
    for (const Delivery& d : deliveries) {
        EXPECT_EQ(d.frame, requested_in + 1);
        EXPECT_TRUE(d.success) << d.failure;
        EXPECT_EQ(d.failure, "");
    }
    const auto copied = exported(1);
    if (copied.empty()) GTEST_SKIP() << "exported memory is not host-visible here";
    EXPECT_EQ(copied, expected(1, 32));
    EXPECT_EQ(exported(0), expected(0, 16));
    // Request entities outlive the frame of their delivery and are gone after the following one.
    EXPECT_TRUE(world().is_alive(first));
    step();
    EXPECT_FALSE(world().is_alive(first));
    EXPECT_FALSE(world().is_alive(second));
    // The extra frame brought no second delivery of the same answers.
    EXPECT_EQ(deliveries.size(), 2u);
}

// With nothing asked, the requested flag stays down and no answer, not even an empty one, reaches
// the observer.
TEST_F(ExportSyncTest, AFrameWithoutRequestsSendsNothing) {
    step();
    EXPECT_FALSE(world().resource<SyncRequest>().requested);
    step();
    EXPECT_TRUE(deliveries.empty());
}

// Each request is answered on its own: one with no buffers, one that copies well and one whose
// sizes differ. The good one sits in the middle, so a failure before it must not stop it.
TEST_F(ExportSyncTest, RequestsThatCannotBeCopiedAreAnsweredAsFailures) {
    const app::Entity missing = world().spawn(Request{});
    const app::Entity fine = world().spawn(Request{});
    const app::Entity grown = world().spawn(Request{});
    // A rebuild to a larger tile: output 0 no longer fits its export.
    world().resource_mut<ComputeStorageBuffer>()->buffers[0] = storage(5, 256);
    const vorrik_log::testing::LogCapture log("render_toolkit::render_utils");
    // Index 2 lies past both two-element buffer lists. Index 0 has an export of 64 bytes against a
    // storage buffer of 256.
    asks = {{missing, 2}, {fine, 1}, {grown, 0}};
    step();
    step();
    ASSERT_EQ(deliveries.size(), 3u);
    EXPECT_FALSE(deliveries[0].success);
    EXPECT_EQ(deliveries[0].failure, "batch buffer 2 was not copied: no exported or storage buffer");
    EXPECT_TRUE(deliveries[1].success);
    EXPECT_FALSE(deliveries[2].success);
    EXPECT_EQ(deliveries[2].failure, "export buffer 0 no longer matches the batch outputs (64 bytes, expected 256)");
    // Only the size mismatch is logged; the missing buffer is reported through its answer alone.
    EXPECT_EQ(log.messages(), std::vector<std::string>{deliveries[2].failure});
    const auto kept = exported(0);
    if (!kept.empty()) {
        // A copy of even part of the replacement would show values from 5000 upwards.
        EXPECT_EQ(kept, std::vector<std::uint32_t>(16, 0u));  // never written
    }
}

// Removing the storage resource leaves the copy with no source, but the request still gets an
// answer, so a caller waiting for one is not left hanging.
TEST_F(ExportSyncTest, WithoutLinearisedOutputsRequestsStillArriveAsFailures) {
    world().remove_resource<ComputeStorageBuffer>();
    const app::Entity request = world().spawn(Request{});
    asks = {{request, 0}};
    step();
    step();
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_FALSE(deliveries[0].success);
    EXPECT_EQ(deliveries[0].failure, "batch buffer 0 was not copied: no exported or storage buffer");
}

// The wait for the GPU is made to fail once, and the error must travel from the poll system to the
// exit value returned by run.
TEST(ManualPoll, AFailedWaitEndsTheApplicationWithAnErrorExit) {
    gpu::ContextOptions options;
    options.label = "poll-test";
    auto context = std::shared_ptr<gpu::GpuContext>(gpu::GpuContext::create(options));
    app::App app;
    app.add_plugins(app::TransformPlugin(), app::VisibilityPlugin());
    render_platform::render::RenderPlugin render;
    render.context = context;
    app.add_plugins(std::move(render));
    RenderUtilsPlugin utils;
    utils.enable_export = true;
    utils.core.shard_count = 1;
    app.add_plugins(std::move(utils));
    // Work in flight, and the next wait for it fails.
    app.add_systems(basic_render::Batch3d{}, app::system("test::fail_the_wait", [context](app::World&) {
                                                 // An empty frame is submitted so that the poll has
                                                 // unfinished work to wait for.
                                                 gpu::Frame frame = context->begin_frame();
                                                 context->submit(frame);
                                                 // Armed between the answer system and the poll, so
                                                 // that the poll is the one to meet the failing call.
                                                 context->calls().fail_next("vkWaitSemaphores", VK_ERROR_DEVICE_LOST);
                                             })
                                                 .after("render_toolkit::render_utils::export_sync::render_world_sync_to_main_world")
                                                 .before("render_toolkit::render_utils::export_sync::manual_poll"));
    const vorrik_log::testing::LogCapture log("render_platform::app");
    const app::AppExit exit = app.run();
    EXPECT_TRUE(exit.is_error());
    const auto messages = log.messages();
    ASSERT_FALSE(messages.empty());
    // Searched as a substring, so text around the message does not matter.
    EXPECT_NE(messages[0].find("Failed to poll device: vkWaitSemaphores failed: VK_ERROR_DEVICE_LOST"), std::string::npos) << messages[0];
}

}  // namespace
}  // namespace render_toolkit::render_utils
