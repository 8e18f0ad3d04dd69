#pragma once

// Read-outs of batch outputs through the exported buffers. A request made
// in frame N is copied in that frame's render work; once the GPU has
// finished it, a completion callback sends the request list over a channel,
// and the next frame's pre-update (N + 1 at the earliest) triggers
// `BufferIsReady` on each request entity, in request order. The entity is
// despawned at the start of the frame after.
//
//   First: reset_sync_request        PreUpdate: main_world_sync_from_render_world
//   Batch3d, after the linearisation: copy_to_export ->
//   render_world_sync_to_main_world -> manual_poll

#include <render_platform/app/channel.hpp>
#include <render_platform/app/entity.hpp>
#include <render_platform/app/world.hpp>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace render_toolkit::render_utils::export_sync {

/// One read-out: the entity standing for it and the slot of its buffer pair.
struct SyncEntity {
    render_platform::app::Entity entity;
    /// Index into the exported buffers and into the linearised outputs.
    std::uint64_t index = 0;
    friend bool operator==(const SyncEntity&, const SyncEntity&) = default;
};

/// The read-outs asked for this frame (a resource, emptied at each frame's start).
struct SyncRequest {
    std::vector<SyncEntity> pending;
    bool requested = false;

    void request(render_platform::app::Entity entity, std::uint64_t index) {
        pending.push_back(SyncEntity{entity, index});
        requested = true;
    }
};

/// What became of one read-out.
struct SyncResult {
    SyncEntity request;
    /// False when nothing was copied; `failure` then says why.
    bool success = false;
    std::string failure;
};

/// Triggered on the request's entity once its copy has finished on the GPU,
/// or once it is known that nothing was copied (`success` false): the
/// exported buffer then holds no fresh data.
struct BufferIsReady {
    render_platform::app::Entity entity;
    std::uint64_t index = 0;
    bool success = false;
    std::string failure;
};

/// On a request entity whose read-out was delivered: despawned at the start of the next frame.
struct PendingCleanupEntity {};

using SyncList = std::vector<SyncResult>;

/// The receiving end of the read-out channel, behind a mutex (a resource).
struct MainWorldSync {
    struct Shared {
        explicit Shared(render_platform::app::channel::Receiver<SyncList> r) : receiver(std::move(r)) {}
        std::mutex mutex;
        render_platform::app::channel::Receiver<SyncList> receiver;
    };
    std::shared_ptr<Shared> shared;
};

/// The sending end (a resource).
struct RenderWorldSync {
    render_platform::app::channel::Sender<SyncList> sender;
};

/// What `copy_to_export` did with this frame's requests, in request order (a resource).
struct CopyOutcomes {
    SyncList results;
};

/// "batch buffer {index} was not copied: no exported or storage buffer"
std::string missing_buffer_text(std::uint64_t index);

void reset_sync_request(render_platform::app::World& world);
void main_world_sync_from_render_world(render_platform::app::World& world);
/// Copies linearised output i into exported buffer i for each request; a
/// request without both buffers, or whose two buffers differ in size, is
/// not copied and fails.
void copy_to_export(render_platform::app::World& world);
/// Hands this frame's results to a callback that sends them once all GPU
/// work submitted so far has finished.
void render_world_sync_to_main_world(render_platform::app::World& world);
/// Blocks until the GPU is idle, so that completion callbacks run. A failed
/// wait stops the application: "Failed to poll device: {error}".
void manual_poll(render_platform::app::World& world);

}  // namespace render_toolkit::render_utils::export_sync
