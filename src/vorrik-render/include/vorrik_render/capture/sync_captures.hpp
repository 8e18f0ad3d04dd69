#pragma once

// The service's side of captures: routing a frame's requests to
// screenshots and buffer read-backs, and answering each when it is ready.

#include <vorrik_render/capture/capture_request.hpp>
#include <vorrik_render/command.hpp>

#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

namespace vorrik_render::capture {

/// The requests asked of the renderer and not answered yet (a service resource).
struct CaptureReqMap {
    std::unordered_map<std::uint32_t, CaptureReq> requests;
};

/// The sync frames' requests that came while drawing was on hold, oldest
/// first (a service resource): a picture taken then would show a stale
/// target.
struct HeldCaptures {
    std::deque<std::vector<CaptureReq>> frames;
};

/// Routes the oldest held frame's requests once drawing is no longer on
/// hold, one frame's a frame, as they came.
void release_held_captures(render_platform::app::World& world);

/// One sync frame's capture requests, in request order; held while drawing
/// is on hold or earlier requests are still held.
struct SyncCaptures final : command::SyncCommand {
    explicit SyncCaptures(std::vector<CaptureReq> requests) : requests(std::move(requests)) {}
    void apply(render_platform::app::World& world) override;
    std::vector<CaptureReq> requests;
};

}  // namespace vorrik_render::capture
