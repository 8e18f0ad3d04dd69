/*
 * Runs batch rendering with the export on against a real GPU context and compares the exported
 * memory with known depths and with the linearised storage buffer. Worlds are spawned first and
 * given two updates, then a read-out is requested and its answer awaited. The exported buffer is
 * mapped only after that answer, since the copy belongs to the requested read-out. A second test
 * grows the outputs and expects a failure answer.
 */
#include "render_utils_fixture.hpp"

#include <render_toolkit/render_utils/export_sync.hpp>

#include <batch_render/linearization.hpp>
#include <batch_render/types.hpp>

#include <gpu_ext/extension/handle.hpp>

#include <render_platform/render/material.hpp>
#include <render_platform/render/mesh.hpp>

#include <render_platform/app/observer.hpp>

#include <Eigen/Geometry>

#include <cmath>
#include <cstring>

namespace render_toolkit::render_utils {
namespace {

namespace app = render_platform::app;
namespace gpu = render_platform::gpu;
namespace rr = render_platform::render;
using batch_render::types::BatchableCamera;
using batch_render::types::BatchableMesh;
using batch_render::types::BatchRenderMode;
using export_sync::BufferIsReady;
using export_sync::SyncRequest;
using gpu_ext::extension::ExportData;
using gpu_ext::extension::GpuData;

/// A batch world of unit cubes at heights 0, 1, 2, ... seen from y = 5 by a
/// downward depth camera, with the export on; read-outs are requested in
/// Update and their arrivals recorded.
class BatchExportTest : public testing::RenderUtilsTest {
protected:
    // Plug-ins come first, then the test's own system and observer, then finish, which sets up the
    // sync systems. The mesh and material are added last and shared by every spawned world.
    void SetUp() override {
        context_setup();
        app.add_systems(app::Update{}, app::system("test::ask", [this](app::ResMut<SyncRequest> request) {
                            for (const auto& [entity, index] : asks) request->request(entity, index);
                            // Cleared after forwarding, so one entry in asks leads to one request
                            // and not to one per frame.
                            asks.clear();
                        }));
        world().add_observer(app::observer("test::ready", [this](app::Trigger<BufferIsReady> ready) { arrived.push_back(ready.event()); }));
        app.finish();
        cube = world().resource_mut<app::Assets<rr::Mesh>>().bypass_change_detection().add(rr::Mesh::cuboid(1, 1, 1));
        material = world().resource_mut<app::Assets<rr::StandardMaterial>>().bypass_change_detection().add(rr::StandardMaterial{});
    }
    // The context is kept in the fixture as well as handed to the render plug-in, because the
    // tests later map and read buffers on that same device.
    void context_setup() {
        gpu::ContextOptions options;
        options.label = "batch-export-test";
        options.validation = true;
        context = std::shared_ptr<gpu::GpuContext>(gpu::GpuContext::create(options));
        app.add_plugins(app::TransformPlugin(), app::VisibilityPlugin());
        rr::RenderPlugin render;
        render.context = context;
        app.add_plugins(std::move(render));
        RenderUtilsPlugin utils;
        utils.enable_export = true;
        utils.enable_batch_render = true;
        utils.core.shard_count = 1;
        app.add_plugins(std::move(utils));
    }
    // World w gets a cube centred at height w, whose top face lies at w + 0.5, and its own camera
    // at height 5.
    void spawn_world(std::size_t w) {
        world().spawn(rr::Mesh3d{cube}, rr::MeshMaterial3d<rr::StandardMaterial>{material}, app::Transform::from_xyz(0, static_cast<float>(w), 0),
                      BatchableMesh{w, 0, 0});
        app::Transform eye = app::Transform::from_xyz(0, 5, 0);
        // A camera looks along its local -Z; this rotation turns that direction onto -Y, straight
        // down at the cube.
        eye.rotation = Eigen::Quaternionf::FromTwoVectors(-Eigen::Vector3f::UnitZ(), -Eigen::Vector3f::UnitY());
        rr::Camera camera;
        // With no target of its own, the camera takes its 8 x 8 size from the BatchableCamera
        // below.
        camera.target = rr::NoTarget{};
        world().spawn(std::move(camera), eye, BatchableCamera{w, 0, kTile, kTile, BatchRenderMode::LinearUnnormalizedDepth});
    }
    /// Requests output 0 and runs until it has arrived (two frames).
    BufferIsReady read_out() {
        // Dropping earlier arrivals makes the count below cover this request alone.
        arrived.clear();
        asks = {{world().spawn(Request{}), 0}};
        // The first update forwards the request and answers it on the render side; the second
        // delivers the answer to the observer.
        app.update();
        app.update();
        EXPECT_EQ(arrived.size(), 1u);
        return arrived.empty() ? BufferIsReady{} : arrived[0];
    }
    /// Exported buffer 0 through its mapping; empty when its memory is not host-visible.
    std::vector<float> exported() {
        const gpu::Buffer& buffer = world().resource<GpuData>().buffers[0];
        VkMemoryRequirements requirements{};
        vkGetBufferMemoryRequirements(context->device(), buffer.handle(), &requirements);
        VkPhysicalDeviceMemoryProperties memory{};
        vkGetPhysicalDeviceMemoryProperties(context->raw().physical_device, &memory);
        const auto type = gpu_ext::extension::handle::export_memory_type(memory, requirements.memoryTypeBits);
        // Mapping is valid only for host-visible memory, so the type's flags are tested first and
        // an empty vector tells the caller to skip.
        if (!type || (memory.memoryTypes[*type].propertyFlags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) == 0) return {};
        void* mapped = nullptr;
        EXPECT_EQ(vkMapMemory(context->device(), buffer.memory(), 0, buffer.size(), 0, &mapped), VK_SUCCESS);
        std::vector<float> values(buffer.size() / 4);
        std::memcpy(values.data(), mapped, buffer.size());
        vkUnmapMemory(context->device(), buffer.memory());
        return values;
    }

    // Tag that gives each read-out an entity of its own, by which the answer can be matched.
    struct Request {};
    static constexpr std::size_t kTile = 8;
    app::Handle<rr::Mesh> cube;
    app::Handle<rr::StandardMaterial> material;
    std::vector<std::pair<app::Entity, std::uint64_t>> asks;
    std::vector<BufferIsReady> arrived;
};

// Three worlds need a 2 x 2 grid, so one tile of the texture stays unused but still counts in the
// exported size: 16 * 16 * 4 = 1024 bytes.
TEST_F(BatchExportTest, TheExportHoldsEachWorldsDepthInItsOwnBlock) {
    for (std::size_t w = 0; w < 3; ++w) spawn_world(w);
    app.update();
    app.update();
    const auto buffers = world().resource<ExportData>().get_all_buffers();
    ASSERT_EQ(buffers.size(), 1u);
    EXPECT_EQ(buffers[0].shape.extents, (std::array<std::uint32_t, 4>{3, kTile, kTile, 1}));
    EXPECT_EQ(buffers[0].size, 2u * kTile * 2 * kTile * 4);  // T = 2: the whole 16 x 16 texture

    const BufferIsReady ready = read_out();
    EXPECT_TRUE(ready.success) << ready.failure;
    const std::vector<float> values = exported();
    if (values.empty()) GTEST_SKIP() << "exported memory is not host-visible here";
    // The camera-to-top distance at the centre of block k: 5 - (k + 0.5).
    const std::size_t centre = (kTile / 2) * kTile + kTile / 2;
    // Each world is a contiguous block of 64 floats, not a region of interleaved texture rows.
    // With centre = 4 * 8 + 4 = 36, the reads are at 36, 100 and 164, expecting 4.5, 3.5 and 2.5.
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(values[k * kTile * kTile + centre], 4.5f - static_cast<float>(k), 1e-3f) << k;
    // The copy is the linearised output, byte for byte.
    const auto& storage = world().resource<batch_render::linearization::ComputeStorageBuffer>().buffers[0];
    const auto linear = context->read_buffer(storage.buffer, 0, storage.size);
    ASSERT_TRUE(linear.ok());
    // Comparing the full storage size includes the unused fourth tile.
    EXPECT_EQ(std::memcmp(linear.value().data(), values.data(), storage.size), 0);
}

// Going from three to five worlds moves the grid from 2 x 2 to 3 x 3, so the output grows from 16
// * 16 * 4 = 1024 to 24 * 24 * 4 = 2304 bytes. The export keeps its old size, and the request is
// answered with a failure that names both.
TEST_F(BatchExportTest, ARebuildToLargerOutputsFailsTheReadOutInsteadOfCopying) {
    for (std::size_t w = 0; w < 3; ++w) spawn_world(w);
    app.update();
    app.update();
    // A successful read-out beforehand ties the later failure to the growth.
    ASSERT_TRUE(read_out().success);
    for (std::size_t w = 3; w < 5; ++w) spawn_world(w);  // T = 3: a 24 x 24 texture
    // Lets the added worlds reach the batch outputs before the next request is made.
    app.update();
    const BufferIsReady ready = read_out();
    EXPECT_FALSE(ready.success);
    EXPECT_EQ(ready.failure, "export buffer 0 no longer matches the batch outputs (1024 bytes, expected 2304)");
}

}  // namespace
}  // namespace render_toolkit::render_utils
