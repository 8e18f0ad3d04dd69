/*
 * Turns the batch output images into world-major buffers once per frame. Two preparation steps
 * build the target lists, one over storage buffers created here and one over the host's read-back
 * buffers, and rebuild them only when the outputs or the host buffers change. The compute step
 * then picks one list, dispatches the targets that the shards have not already filled, waits for
 * the GPU, and publishes the list as destinations for the next frame. The lists live in a shared
 * state resource, so preparation has to run before compute.
 */
#include "linearization_pass.hpp"

#include <basic_render/world_major.hpp>

#include <render_platform/render/render_assets.hpp>
#include <render_platform/render/render_device.hpp>

#include <render_platform/app/assets.hpp>

#include <vorrik_log/log.hpp>

#include <algorithm>
#include <cstring>

namespace batch_render::detail {
namespace app = render_platform::app;
namespace gpu = render_platform::gpu;
namespace rr = render_platform::render;
using linearization::BatchRenderBuffer;
using linearization::ComputeReadbackBuffers;
using linearization::ComputeStorageBuffer;
using linearization::CpuReadBack;
using basic_render::world_major::WorldMajorWrite;
using basic_render::world_major::WorldMajorWrites;
using types::BatchRenderOutputs;

namespace {

// No worlds means that there are no outputs to prepare for.
bool ready(const BatchRenderOutputs& outputs) { return outputs.world_count != 0; }

/// The world-major buffer of `target` as the shards write it.
WorldMajorWrite world_major_write(const LinearizationTarget& target) {
    WorldMajorWrite write;
    write.color = target.color ? target.color->handle() : VK_NULL_HANDLE;
    write.depth = target.depth ? target.depth->handle() : VK_NULL_HANDLE;
    const bool depth = types::has_depth(target.mode);
    // The channel count of a mode includes depth, so one is taken off to leave the colour channels
    // alone. A mode without colour gets 0.
    write.color_channels = types::has_color(target.mode) ? types::channel_count(target.mode) - (depth ? 1u : 0u) : 0u;
    write.ids = target.mode == types::BatchRenderMode::Segmentation;
    write.with_depth = depth;
    write.tiles_per_side = target.tiles_per_side;
    write.tile_width = target.tile_width;
    write.tile_height = target.tile_height;
    const std::span<std::byte> mapped = target.buffer.mapped();
    // The destination stays empty when the buffer is not mapped or its mapping is too small. An
    // empty destination keeps the target from being published or matched, so it is left to the
    // dispatch.
    if (mapped.size() >= target.bytes) write.destination = mapped.first(target.bytes);
    return write;
}

// A target counts as written only if the memory and both image handles match, so an entry left
// from earlier images or another buffer does not suppress the dispatch. The test for an empty
// destination keeps two null pointers from passing as a match.
bool written_by_shards(const WorldMajorWrites& writes, const LinearizationTarget& target) {
    const WorldMajorWrite expected = world_major_write(target);
    return std::any_of(writes.writes.begin(), writes.writes.end(), [&](const WorldMajorWrite& write) {
        return write.written && !expected.destination.empty() && write.destination.data() == expected.destination.data() && write.color == expected.color &&
               write.depth == expected.depth;
    });
}

/// The targets the shards may fill next frame: those in host memory.
void publish(WorldMajorWrites& writes, gpu::GpuContext& context, const std::vector<LinearizationTarget>& targets) {
    // Cleared before the feature test, so a device that is not software ends up with an empty list
    // instead of stale destinations.
    writes.writes.clear();
    if (!context.features().software) return;
    for (const LinearizationTarget& target : targets) {
        WorldMajorWrite write = world_major_write(target);
        if (!write.destination.empty() && write.channels() != 0) writes.writes.push_back(write);
    }
}

}  // namespace

// Collects all that a dispatch needs for one record. The uniform is filled once here and not
// touched again, so a change of tile layout calls for a new target.
std::optional<LinearizationTarget> make_target(app::World& world, const types::BatchRenderImage& record, gpu::Buffer buffer) {
    auto& store = world.resource_mut<rr::RenderAssets>().bypass_change_detection();
    const auto& images = world.resource<app::Assets<rr::Image>>();
    LinearizationTarget target;
    if (record.color) {
        const gpu::Image* image = store.image(images, record.color->id());
        if (image == nullptr) return std::nullopt;
        target.color = *image;
    }
    if (record.depth) {
        const gpu::Image* image = store.image(images, record.depth->id());
        if (image == nullptr) return std::nullopt;
        target.depth = *image;
    }
    gpu::GpuContext& context = store.context();
    target.parameters = context.create_buffer(
        {"Compute Buffer Parameters", sizeof(linearization::LinearizationUniform), gpu::BufferUsage::uniform, gpu::MemoryLocation::upload});
    // The values are positional and must stay in the field order of the uniform struct.
    const linearization::LinearizationUniform uniform{record.tiles_per_side, record.tile_width(), record.tile_height(), record.width,
                                                      record.height};
    std::memcpy(target.parameters.mapped().data(), &uniform, sizeof(uniform));
    target.buffer = std::move(buffer);
    target.width = record.width;
    target.height = record.height;
    target.mode = record.mode;
    target.tiles_per_side = record.tiles_per_side;
    target.tile_width = record.tile_width();
    target.tile_height = record.tile_height();
    target.bytes = record.linearized_bytes();
    return target;
}

// Runs its body once per generation; on later frames the stored generation matches and nothing is
// allocated.
void prepare_io_bind_group(app::World& world) {
    const auto& outputs = world.resource<BatchRenderOutputs>();
    auto& state = world.resource_mut<LinearizationState>().bypass_change_detection();
    if (!ready(outputs) || state.generation == outputs.generation) return;
    gpu::GpuContext& context = *world.resource<rr::RenderDevice>().context;
    std::vector<LinearizationTarget> targets;
    ComputeStorageBuffer storage;
    for (std::size_t i = 0; i < outputs.images.size(); ++i) {
        const auto& record = outputs.images[i];
        const std::uint64_t size = record.linearized_bytes();
        gpu::Buffer buffer = context.create_buffer(
            {"linearization buffer io", size, gpu::BufferUsage::storage | gpu::BufferUsage::copy_dst | gpu::BufferUsage::copy_src});
        auto target = make_target(world, record, buffer);
        if (!target) {
            vorrik_log::error("batch_render", "batch output {} has no GPU image; its storage buffer stays unwritten", i);
        } else {
            targets.push_back(std::move(*target));
        }
        // Added even when the target could not be made, so entry i here still belongs to output i.
        // The target list can be shorter and must not be indexed by output.
        storage.buffers.push_back(BatchRenderBuffer{std::move(buffer), size});
    }
    state.targets = std::move(targets);
    state.generation = outputs.generation;
    world.insert_resource(std::move(storage));
}

// Builds the targets over buffers that the host supplies, pairing buffer i with output i.
void prepare_read_back_io_bind_group(app::World& world) {
    const auto& outputs = world.resource<BatchRenderOutputs>();
    const auto* readback = world.get_resource<ComputeReadbackBuffers>();
    if (!ready(outputs) || readback == nullptr) return;
    auto& state = world.resource_mut<LinearizationState>().bypass_change_detection();
    // New host buffers for the same outputs are taken up too.
    bool same = state.cpu_generation == outputs.generation && state.cpu_buffers.size() == readback->buffers.size();
    // The sizes were compared first, so indexing the remembered ids stays in range; the loop stops
    // at the first difference.
    for (std::size_t i = 0; same && i < readback->buffers.size(); ++i) same = state.cpu_buffers[i] == readback->buffers[i].id();
    if (same) return;
    auto& store = world.resource_mut<rr::RenderAssets>().bypass_change_detection();
    const auto& buffers = world.resource<app::Assets<rr::ShaderStorageBuffer>>();
    std::vector<LinearizationTarget> targets;
    state.cpu_buffers.clear();
    for (std::size_t i = 0; i < readback->buffers.size(); ++i) state.cpu_buffers.push_back(readback->buffers[i].id());
    // Stops at the shorter of the two lists, so surplus outputs or surplus buffers are left out.
    for (std::size_t i = 0; i < outputs.images.size() && i < readback->buffers.size(); ++i) {
        const auto& record = outputs.images[i];
        const gpu::Buffer* buffer = store.storage_buffer(buffers, readback->buffers[i].id());
        // A larger buffer is accepted; a smaller one would leave the shader writing past its end.
        if (buffer == nullptr || buffer->size() < record.linearized_bytes()) {
            vorrik_log::error("batch_render", "read-back buffer {} is missing or smaller than batch output {} ({} bytes); it is not written", i, i,
                              record.linearized_bytes());
            continue;
        }
        if (auto target = make_target(world, record, *buffer)) targets.push_back(std::move(*target));
    }
    state.cpu_targets = std::move(targets);
    state.cpu_generation = outputs.generation;
}

// Linearises into the host buffers or into the storage buffers, not both in the same run.
void linearization_compute(app::World& world) {
    auto& state = world.resource_mut<LinearizationState>().bypass_change_detection();
    const auto* cpu = world.get_resource<CpuReadBack>();
    // The flag alone is not enough: until host targets have been prepared once, the storage
    // targets are used.
    const bool to_host = cpu != nullptr && cpu->value && state.cpu_generation.has_value();
    const auto& targets = to_host ? state.cpu_targets : state.targets;
    auto writes = world.get_resource_mut<WorldMajorWrites>();
    if (targets.empty()) {
        // With nothing to linearise, old destinations are withdrawn so that the shards are not
        // offered buffers of earlier targets.
        if (writes) writes.bypass_change_detection().writes.clear();
        return;
    }
    auto& pipeline = world.resource_mut<LinearizationPipeline>().bypass_change_detection();
    gpu::GpuContext& context = *world.resource<rr::RenderDevice>().context;
    // Comes before recording, which passes over a target whose pipeline is not ready. Such a
    // target stays in the list and is tried again on the next run.
    context.pipelines().process();
    // Targets the band shards wrote this frame are not dispatched again.
    const auto left = [&](const LinearizationTarget& target) { return !writes || !written_by_shards(*writes, target); };
    // When the shards have filled every target, no frame is begun and there is no wait for the
    // GPU.
    if (std::any_of(targets.begin(), targets.end(), left)) {
        gpu::Frame frame = context.begin_frame();
        frame.add_pass("linearization", [&](gpu::CommandRecorder& commands) {
            for (const LinearizationTarget& target : targets) {
                if (left(target)) pipeline.record(commands, target);
            }
        });
        context.submit(frame);
        // Waits for the GPU, so the buffers are complete before later systems read them.
        context.poll(true);
    }
    // Has to come last: it replaces the entries whose written marks decided above which targets to
    // dispatch.
    if (writes) publish(writes.bypass_change_detection(), context, targets);
}

}  // namespace batch_render::detail
