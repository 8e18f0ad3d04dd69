#include <batch_render/host_readback.hpp>
#include <batch_render/linearization.hpp>
#include <batch_render/types.hpp>

#include "linearization_pass.hpp"

#include <basic_render/plugin.hpp>

#include <render_platform/render/render_assets.hpp>
#include <render_platform/render/render_device.hpp>
#include <render_platform/render/storage_buffer.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/assets.hpp>

#include <optional>

namespace batch_render::readback {
namespace app = render_platform::app;
namespace gpu = render_platform::gpu;
namespace rr = render_platform::render;
using linearization::ComputeReadbackBuffers;
using linearization::CpuReadBack;
using types::BatchRenderOutputs;

namespace {

/// The generation whose read-back buffers were made (a resource).
struct ProvidedGeneration {
    std::optional<std::uint32_t> value;
};

/// On a new ready generation: a storage-buffer asset per output, and the
/// host arrays of its shape.
void provide_readback_buffers(app::World& world) {
    const auto& outputs = world.resource<BatchRenderOutputs>();
    auto& provided = world.resource_mut<ProvidedGeneration>().bypass_change_detection();
    if (outputs.world_count == 0 || provided.value == outputs.generation) return;
    provided.value = outputs.generation;
    ComputeReadbackBuffers buffers;
    HostOutputs host;
    host.generation = outputs.generation;
    host.frame = world.resource<HostOutputs>().frame;
    auto& store = world.resource_mut<app::Assets<rr::ShaderStorageBuffer>>().bypass_change_detection();
    for (const auto& record : outputs.images) {
        const std::uint32_t channels = types::channel_count(record.mode);
        rr::ShaderStorageBuffer buffer;
        buffer.data.resize(record.linearized_bytes());
        buffers.buffers.push_back(store.add(std::move(buffer)));
        HostOutput output;
        output.shape = {outputs.world_count, record.tile_height(), record.tile_width(), channels};
        output.element_type = types::element_type(record.mode);
        host.memory.emplace_back();
        host.outputs.push_back(output);
    }
    world.insert_resource(std::move(buffers));
    world.insert_resource(std::move(host));
    world.insert_resource(CpuReadBack{true});
}

/// Points `output` at host-visible memory of its own: `storage` itself where
/// the host can read it in place, else a read-back buffer (kept).
bool take_up_memory(gpu::GpuContext& context, const gpu::Buffer& storage, HostOutput& output, gpu::Buffer& memory) {
    const std::size_t size = output.shape[0] * output.world_stride() * 4;
    const bool in_place = context.features().software && storage.mapped().size() >= size;
    if (in_place && (!memory || memory.handle() != storage.handle())) {
        memory = storage;
        output.bytes = storage.mapped().first(size);
    } else if (!in_place && (!memory || memory.handle() == storage.handle())) {
        memory = context.create_buffer({"batch read-back", size, gpu::BufferUsage::copy_dst, gpu::MemoryLocation::readback});
        output.bytes = memory.mapped().first(size);
    }
    return in_place;
}

/// After the linearisation: the first N world blocks of every buffer into
/// the host arrays' memory, waiting for the GPU. On a device whose memory is
/// host memory the arrays read the storage buffers in place: nothing is copied.
void read_back_outputs(app::World& world) {
    const auto* buffers = world.get_resource<ComputeReadbackBuffers>();
    const auto& provided = world.resource<ProvidedGeneration>();
    if (buffers == nullptr || !provided.value) return;
    auto& host = world.resource_mut<HostOutputs>().bypass_change_detection();
    if (host.generation != *provided.value || host.outputs.size() != buffers->buffers.size()) return;
    auto& store = world.resource_mut<rr::RenderAssets>().bypass_change_detection();
    const auto& assets = world.resource<app::Assets<rr::ShaderStorageBuffer>>();
    gpu::GpuContext& context = store.context();
    gpu::Frame frame = context.begin_frame();
    frame.add_pass("batch read-back", [&](gpu::CommandRecorder& commands) {
        for (std::size_t i = 0; i < buffers->buffers.size(); ++i) {
            const gpu::Buffer* buffer = store.storage_buffer(assets, buffers->buffers[i].id());
            if (buffer == nullptr) continue;
            // The store may have made the storage buffer anew since the last frame.
            if (!take_up_memory(context, *buffer, host.outputs[i], host.memory[i])) {
                commands.copy_buffer(*buffer, 0, host.memory[i], 0, host.outputs[i].bytes.size());
            }
            commands.use(host.memory[i], gpu::Access::host_read);
        }
    });
    context.submit(frame);
    context.poll(true);
    ++host.frame;
}

}  // namespace

void HostReadbackPlugin::build(app::App& app) {
    app::World& world = app.world();
    world.init_resource<ProvidedGeneration>();
    world.init_resource<HostOutputs>();
    if (world.get_resource<rr::RenderDevice>() == nullptr) return;
    app.add_systems(basic_render::Batch3d{},
                    app::system("batch_render::readback::provide_readback_buffers", provide_readback_buffers)
                        .after("basic_render::resolve::post_resolve_pass")
                        .before("batch_render::linearization::prepare_read_back_io_bind_group"));
    app.add_systems(basic_render::Batch3d{},
                    app::system("batch_render::readback::read_back_outputs", read_back_outputs).after(linearization::LINEARIZATION_LABEL));
}

}  // namespace batch_render::readback
