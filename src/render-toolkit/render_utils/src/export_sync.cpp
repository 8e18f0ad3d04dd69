/*
 * Carries read-out requests from the copy to the event that answers them. The copy step records
 * one outcome per request, the hand-over pairs outcomes with requests and gives the list to a GPU
 * completion callback, and the poll waits for that callback. The receiving step later drains the
 * channel and triggers the events. Failures travel in the same list as successes. The steps share
 * state through world resources, and the copy must come before the hand-over, which empties the
 * request list.
 */
#include <render_toolkit/render_utils/export_sync.hpp>

#include <batch_render/linearization.hpp>

#include <gpu_ext/extension/export_data.hpp>

#include <render_platform/render/render_device.hpp>

#include <render_platform/app/commands.hpp>
#include <render_platform/app/query.hpp>

#include <render_platform/gpu/frame.hpp>

#include <vorrik_log/log.hpp>

#include <fmt/format.h>

#include <stdexcept>
#include <variant>

namespace render_toolkit::render_utils::export_sync {
namespace app = render_platform::app;
namespace gpu = render_platform::gpu;
using batch_render::linearization::ComputeStorageBuffer;
using gpu_ext::extension::GpuData;

std::string missing_buffer_text(std::uint64_t index) {
    return fmt::format("batch buffer {} was not copied: no exported or storage buffer", index);
}

void reset_sync_request(app::World& world) {
    if (auto request = world.get_resource_mut<SyncRequest>()) {
        request->pending.clear();
        request->requested = false;
    }
    // The ids are gathered first because despawning changes the storage that the query is walking.
    std::vector<app::Entity> delivered;
    for (const app::Entity entity : world.query<app::Entity, app::With<PendingCleanupEntity>>()) delivered.push_back(entity);
    for (const app::Entity entity : delivered) world.despawn(entity);
}

void main_world_sync_from_render_world(app::World& world) {
    const auto* sync = world.get_resource<MainWorldSync>();
    if (sync == nullptr) return;
    std::vector<SyncList> lists;
    {
        // The lock covers only the draining; observers run later, at the flush, without the mutex
        // held.
        const std::lock_guard lock(sync->shared->mutex);
        for (;;) {
            auto received = sync->shared->receiver.try_recv();
            // Anything but a received list ends the loop, so several finished frames can be
            // delivered in one go.
            if (received.index() != 0) break;
            lists.push_back(std::move(std::get<0>(received)));
        }
    }
    app::Commands commands = world.commands();
    for (SyncList& list : lists)
        for (SyncResult& result : list) {
            const app::Entity entity = result.request.entity;
            // The marker is queued ahead of the trigger. The entity still exists while its
            // observers run, and reset_sync_request removes it afterwards.
            commands.entity(entity).insert(PendingCleanupEntity{});
            commands.trigger_targets(BufferIsReady{entity, result.request.index, result.success, std::move(result.failure)}, {entity});
        }
    // Applies the queue here, so the observers have run by the time this function returns.
    world.flush();
}

void copy_to_export(app::World& world) {
    if (world.get_resource<CopyOutcomes>() == nullptr) world.insert_resource(CopyOutcomes{});
    SyncList& results = world.resource_mut<CopyOutcomes>().bypass_change_detection().results;
    // Cleared before the early return, so a frame without requests does not keep the previous
    // frame's outcomes.
    results.clear();
    const auto* request = world.get_resource<SyncRequest>();
    if (request == nullptr || request->pending.empty()) return;
    const auto* exported = world.get_resource<GpuData>();
    const auto* storage = world.get_resource<ComputeStorageBuffer>();
    const auto* device = world.get_resource<render_platform::render::RenderDevice>();

    struct Copy {
        const gpu::Buffer* source;
        const gpu::Buffer* target;
        std::uint64_t size;
    };
    std::vector<Copy> copies;
    for (const SyncEntity& entry : request->pending) {
        // Every request gets a result, a failure until proven otherwise, so results[i] always
        // belongs to pending[i]. With two buffers, requests for 0, 7 and 1 give success, failure,
        // success and two copies.
        SyncResult& result = results.emplace_back(SyncResult{entry, false, {}});
        if (device == nullptr || exported == nullptr || storage == nullptr || entry.index >= exported->buffers.size() ||
            entry.index >= storage->buffers.size()) {
            result.failure = missing_buffer_text(entry.index);
            continue;
        }
        const batch_render::linearization::BatchRenderBuffer& source = storage->buffers[entry.index];
        const gpu::Buffer& target = exported->buffers[entry.index];
        // The export is made once per run; a later rebuild may size the outputs differently.
        if (target.size() != source.size) {
            result.failure = fmt::format("export buffer {} no longer matches the batch outputs ({} bytes, expected {})", entry.index,
                                         target.size(), source.size);
            vorrik_log::error("render_toolkit::render_utils", "{}", result.failure);
            continue;
        }
        copies.push_back(Copy{&source.buffer, &target, source.size});
        // Means that the copy will be recorded, not that it has finished; the completion callback
        // supplies that part.
        result.success = true;
    }
    if (copies.empty()) return;
    gpu::GpuContext& context = *device->context;
    gpu::Frame frame = context.begin_frame();
    frame.add_pass("copy_to_export", [&](gpu::CommandRecorder& commands) {
        for (const Copy& copy : copies) commands.copy_buffer(*copy.source, 0, *copy.target, 0, copy.size);
    });
    context.submit(frame);
}

void render_world_sync_to_main_world(app::World& world) {
    auto request = world.get_resource_mut<SyncRequest>();
    if (!request || !request->requested) return;
    const auto* sync = world.get_resource<RenderWorldSync>();
    if (sync == nullptr) return;
    const auto* outcomes = world.get_resource<CopyOutcomes>();
    SyncList list;
    list.reserve(request->pending.size());
    for (std::size_t i = 0; i < request->pending.size(); ++i) {
        const SyncEntity& entry = request->pending[i];
        // Position alone is not enough: the entity and index must match too. A request without its
        // own outcome, such as one added after the copy step, is reported as not copied.
        if (outcomes != nullptr && i < outcomes->results.size() && outcomes->results[i].request == entry)
            list.push_back(outcomes->results[i]);
        else
            list.push_back(SyncResult{entry, false, missing_buffer_text(entry.index)});
    }
    // Only the list is emptied; the requested flag stays set until reset_sync_request.
    request.bypass_change_detection().pending.clear();
    app::channel::Sender<SyncList> sender = sync->sender;
    const auto* device = world.get_resource<render_platform::render::RenderDevice>();
    // A closed channel drops the list without a word.
    if (device == nullptr) {
        (void)sender.send(std::move(list));
        return;
    }
    // The callback can run after this function has returned, so it owns its sender and list. It is
    // mutable because it moves the list out.
    device->context->on_submitted_work_done(
        [sender = std::move(sender), list = std::move(list)]() mutable { (void)sender.send(std::move(list)); });
}

void manual_poll(app::World& world) {
    const auto* device = world.get_resource<render_platform::render::RenderDevice>();
    if (device == nullptr) return;
    try {
        device->context->poll(true);
    } catch (const gpu::GpuError& error) {
        // Not a vorrik_utils::Error on purpose: the application stops with an error exit.
        throw std::runtime_error(fmt::format("Failed to poll device: {}", error.what()));
    }
}

}  // namespace render_toolkit::render_utils::export_sync
